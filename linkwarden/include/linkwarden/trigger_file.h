// "/tmp/upnp_trigger": created empty, never truncated, never through a link.
#pragma once

void create_trigger_file();
