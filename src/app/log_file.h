#pragma once
// Appending blocks to the text logs beside the program ("VOERROR.LOG", "VODOVir.log").
#include <string>
#include <vector>

namespace zv::app {

// Appends `lines` to the file at `path`, each ended by CR LF. A new or empty file starts with
// the block on its first line; otherwise three empty lines come first, so blocks are separated
// by exactly three empty lines. The file is opened with sharing denied to nobody and closed
// again. False, with nothing written, when the file can be neither created nor opened.
bool appendLogBlock(const std::string& path, const std::vector<std::string>& lines);

}  // namespace zv::app
