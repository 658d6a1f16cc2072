// Loading an XML document the way both readers (the GUI description and the
// disc menu) do.
#pragma once

class TiXmlDocument;

namespace gui {

// Loads the file at a device path into `doc`. Only a regular file is read
// (a FIFO does not block the reader), and nesting far deeper than any
// description has is refused before the XML library parses it recursively.
// On failure *row and *col hold the XML library's 1-based error position,
// (0, 0) when the file cannot be opened or read.
bool LoadXmlFile(const char* devicePath, TiXmlDocument* doc, int* row, int* col);

// Loads as LoadXmlFile does and, on failure, prints the reader's line
// "Failed parsing <path> in (row, col) (<row>, <col>)" on standard error;
// at (0, 0) a second line says what kept the file from being read (missing,
// a directory, not a regular file, unreadable).
bool LoadXmlFileOrSay(const char* devicePath, TiXmlDocument* doc);

}  // namespace gui
