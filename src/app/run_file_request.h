// The program's files of a run on the library's policy (kelvane/run_files.h):
// what a run with these options writes, the identities of the data set's
// files that no output may replace, and streams on the claimed files.
#pragma once

#include <vector>

#include "core/file_handle.h"
#include "core/grid_settings.h"
#include "input/contour_files.h"
#include "kelvane/run_files.h"

namespace kelvane {

// The files of a run with these options: the outputs and the image always,
// "border.tmp" with the spline border, <out>.png with picture, and the two
// pass work files unless the passes are held in memory.
RunFileRequest run_file_request(const GridOptions& options, bool picture,
                                const std::vector<FileIdentity>& inputs,
                                bool pass_work_files = true);

// A stream on the claimed file, for writing, emptied first ("wb"). Null when
// no stream can be had.
FileHandle open_for_writing(const RunFiles& files, RunFile f);

// The identities of the data set's open files, which no output may replace.
std::vector<FileIdentity> input_identities(const ContourFileSet& files);

}  // namespace kelvane
