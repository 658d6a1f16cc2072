// The device folders the sources are read from: the optical drive's mount,
// the USB disks' folder and the video site's feed tree.
#pragma once

constexpr const char* kDiscMount = "/mnt/";
constexpr const char* kUsbFolder = "/USB/";
constexpr const char* kVideoSiteRoot = "/YouTube/";
