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

}  // namespace gui
