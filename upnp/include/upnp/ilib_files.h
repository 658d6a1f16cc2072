// Whole-file reading and writing. Paths are device paths: an absolute path is
// mapped onto DEVICE_ROOT here.
#pragma once

// Reads the file to its end into a new buffer (one zero byte after the
// counted size), stores it and answers the size. 0 with *buffer untouched
// when the file cannot be opened or read, or memory runs out.
int ILibReadFileFromDiskEx(char** buffer, const char* path);
// The buffer of ILibReadFileFromDiskEx, or NULL.
char* ILibReadFileFromDisk(const char* path);
// Creates or replaces the file with the text's bytes (no terminator).
// 0, or -1 when the file cannot be written.
int ILibWriteStringToDisk(const char* path, const char* text);
