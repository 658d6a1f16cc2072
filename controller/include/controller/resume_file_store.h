// The resume store's file "/etc/video_record" on the device.
#pragma once

#include <string>

// The whole file; false when it cannot be read (missing, a folder).
bool LoadVideoRecordFile(std::string* bytes);
// Writes "/etc/video_record.new" (no link followed), syncs it, renames it
// over the file and syncs "/etc". On failure the failing step is printed,
// the temp file removed and the file left as it was.
bool StoreVideoRecordFile(const std::string& bytes);
