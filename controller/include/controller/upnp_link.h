// The controller's side of the UPnP boundary: registers the stack's hook
// table with the controller as its user pointer.
#pragma once

class RMkelvaroGui;

void RMupnpLinkController(RMkelvaroGui* gui);
