/*
 * Turns the options into a request for the run's files, opens streams on the claimed ones, and
 * collects the identities of the open inputs.
 */
#include "app/run_file_request.h"

#include <cstdio>

namespace kelvane {

RunFileRequest run_file_request(const GridOptions& options, bool picture,
                                const std::vector<FileIdentity>& inputs, bool pass_work_files) {
  RunFileRequest request;
  request.output_name = options.output_name;
  request.pass_work_files = pass_work_files;
  // Any nonzero spline_border asks for the border file.
  request.border = options.spline_border != 0;
  request.image = true;
  request.picture = picture;
  request.inputs = inputs;
  return request;
}

FileHandle open_for_writing(const RunFiles& files, RunFile f) {
  return stream_for_writing(files.descriptor(f));
}

std::vector<FileIdentity> input_identities(const ContourFileSet& files) {
  std::vector<FileIdentity> ids;
  // Files of the set that are not open are left out, so the list holds from none to three
  // identities. The descriptors stay with their streams.
  for (std::FILE* f : {files.bin.get(), files.hdr.get(), files.atr.get()})
    if (f) ids.push_back(descriptor_identity(fileno(f)));
  return ids;
}

}  // namespace kelvane
