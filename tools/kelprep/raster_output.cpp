#include "raster_output.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "gdal_handles.h"
#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"
#include "kelvane/file_unit.h"
#include "kelvane/kelvane.h"
#include "kelvane/node_fill.h"
#include "progress.h"

namespace kelvane {

namespace {

constexpr float no_data = -9999.0f;

std::string gdal_message(const char* fallback) {
  const char* m = CPLGetLastErrorMsg();
  return m && *m ? m : fallback;
}

bool is_set(GDALDriver* d, const char* item) {
  const char* v = d->GetMetadataItem(item);
  return v && EQUAL(v, "YES");
}

// A driver that writes raster files, or null.
GDALDriver* raster_writer(const std::string& name) {
  GDALDriver* d = GetGDALDriverManager()->GetDriverByName(name.c_str());
  if (!d || !is_set(d, GDAL_DCAP_RASTER)) return nullptr;
  if (!is_set(d, GDAL_DCAP_CREATE) && !is_set(d, GDAL_DCAP_CREATECOPY)) return nullptr;
  if (EQUAL(d->GetDescription(), "MEM")) return nullptr;
  return d;
}

std::vector<std::string> extensions_of(GDALDriver* d) {
  std::vector<std::string> out;
  const char* list = d->GetMetadataItem(GDAL_DMD_EXTENSIONS);
  if (!list) list = d->GetMetadataItem(GDAL_DMD_EXTENSION);
  if (!list) return out;
  const CPLStringList words(CSLTokenizeString(list));
  for (int i = 0; i < words.size(); ++i) out.push_back(words[i]);
  return out;
}

std::string metadata_item(GDALDriver* d, const char* item) {
  const char* v = d->GetMetadataItem(item);
  return v ? v : "";
}

// Why the driver cannot hold the grid, or "".
std::string format_refusal(GDALDriver* d) {
  return raster_format_refusal({d->GetDescription(), metadata_item(d, GDAL_DCAP_CREATE),
                                metadata_item(d, GDAL_DCAP_CREATECOPY),
                                metadata_item(d, GDAL_DMD_CREATIONDATATYPES)});
}

// The raster driver that writes files of this extension: GTiff where it is
// among them (it and COG both claim .tif), else the first registered that
// can hold the grid, else the first registered.
GDALDriver* writer_for_extension(const std::string& ext) {
  GDALDriver* first = nullptr;
  GDALDriver* first_holding = nullptr;
  GDALDriverManager* m = GetGDALDriverManager();
  for (int i = 0; i < m->GetDriverCount(); ++i) {
    GDALDriver* d = raster_writer(m->GetDriver(i)->GetDescription());
    if (!d) continue;
    for (const std::string& e : extensions_of(d)) {
      if (!EQUAL(e.c_str(), ext.c_str())) continue;
      if (EQUAL(d->GetDescription(), "GTiff")) return d;
      if (!first) first = d;
      if (!first_holding && format_refusal(d).empty()) first_holding = d;
    }
  }
  return first_holding ? first_holding : first;
}

// name split at the dot of its extension; ext is "" when it has none.
void split_extension(const std::string& name, std::string* stem, std::string* ext) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= start || dot + 1 == name.size()) {
    *stem = name;
    ext->clear();
    return;
  }
  *stem = name.substr(0, dot);
  *ext = name.substr(dot + 1);
}

bool kelvane_extension(const std::string& ext) {
  return EQUAL(ext.c_str(), "d32") || EQUAL(ext.c_str(), "lbs") || EQUAL(ext.c_str(), "vrt");
}

OGRSpatialReference wgs84() {
  OGRSpatialReference s;
  s.importFromEPSG(4326);
  s.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return s;
}

std::string crs_name_of(const OGRSpatialReference* s) {
  return s && s->GetName() ? s->GetName() : "unnamed";
}

Dataset memory_raster(int32_t width, int32_t height, GDALDataType type) {
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  return Dataset(mem->Create("", width, height, 1, type, nullptr));
}

// A list of GDAL utility arguments, kept alive for the options parser.
struct UtilityArguments {
  CPLStringList list;
  void add(const std::string& a) { list.AddString(a.c_str()); }
};

// Fills the nodes without value that the fill rule plans (holes inside the
// data, the area open to the grid's edge within reach of a value) with
// GDAL's fill-nodata, in ds and in z alike.
bool fill_nodes(GDALDataset& ds, std::vector<float>& z, int32_t w, int32_t h, FillCounts* counts,
                std::string* error) {
  const NodeFill plan = plan_node_fill(z.data(), w, h, no_data);
  *counts = FillCounts{};
  counts->without_value = plan.out_of_reach;
  if (!plan.any()) return true;
  // The band's no-data value is the mask: every node without value is
  // searched for, and those out of reach are set back afterwards.
  GDALRasterBand* band = ds.GetRasterBand(1);
  if (GDALFillNodata(band, nullptr, plan.search_distance, 0, 0, nullptr, nullptr, nullptr) !=
          CE_None ||
      band->RasterIO(GF_Read, 0, 0, w, h, z.data(), w, h, GDT_Float32, 0, 0, nullptr) != CE_None) {
    *error = "could not fill the nodes without value: " + gdal_message("GDAL's fill-nodata failed");
    return false;
  }
  *counts = keep_planned_fill(plan, z.data(), no_data);
  if (band->RasterIO(GF_Write, 0, 0, w, h, z.data(), w, h, GDT_Float32, 0, 0, nullptr) != CE_None) {
    *error =
        "could not fill the nodes without value: " + gdal_message("writing the filled grid failed");
    return false;
  }
  return true;
}

}  // namespace

bool plan_output(const KelprepOptions& o, OutputPlan* plan, std::string* error) {
  OutputPlan p;
  std::string stem, ext;
  split_extension(o.output_name, &stem, &ext);
  if (!o.raster.format.empty()) {
    GDALDriver* d = raster_writer(o.raster.format);
    if (!d) {
      *error = "option -of: '" + o.raster.format + "' is no GDAL raster driver that writes files";
      return false;
    }
    p.driver = d->GetDescription();
    if (o.output_name.empty()) {
      const std::vector<std::string> exts = extensions_of(d);
      p.kelvane_name = o.data_set;
      p.raster_path = o.data_set + (exts.empty() ? "" : "." + exts.front());
    } else {
      p.kelvane_name = ext.empty() ? o.output_name : stem;
      p.raster_path = o.output_name;
    }
    for (const char* own : {".d32", ".lbs", ".vrt"})
      if (p.raster_path == p.kelvane_name + own) {
        *error = "the output raster '" + p.raster_path + "' would be one of kelvane's own outputs";
        return false;
      }
  } else if (o.output_name.empty()) {
    p.kelvane_name = o.data_set;
  } else if (!ext.empty() && kelvane_extension(ext)) {
    p.kelvane_name = stem;
  } else if (GDALDriver* d = ext.empty() ? nullptr : writer_for_extension(ext)) {
    p.kelvane_name = stem;
    p.raster_path = o.output_name;
    p.driver = d->GetDescription();
  } else {
    p.kelvane_name = o.output_name;
  }
  for (const char* file : {".bin", ".hdr", ".atr", ".zscale"})
    if (!p.raster_path.empty() && p.raster_path == o.data_set + file) {
      *error = "the output raster '" + p.raster_path + "' would be one of the data set's files";
      return false;
    }
  if (!p.driver.empty()) {
    const std::string refusal =
        format_refusal(GetGDALDriverManager()->GetDriverByName(p.driver.c_str()));
    if (!refusal.empty()) {
      *error = refusal;
      return false;
    }
  }
  if (p.raster_path.empty() &&
      (!o.raster.creation_options.empty() || !o.raster.target_srs.empty() || o.raster.fill)) {
    *error =
        "-co, -t_srs and -fill shape the output raster: name one with -o NAME.EXT or -of FORMAT";
    return false;
  }
  if (!p.raster_path.empty() && !o.run) {
    *error = "the output raster '" + p.raster_path +
             "' is written from kelvane's grid after its run: add -run";
    return false;
  }
  *plan = p;
  return true;
}

namespace {

// Whether a raster's outline, taken to WGS 84 longitude/latitude by the
// transformer (from pixel and line), lies on both sides of the antimeridian,
// where GDAL's suggested grid would run round the whole globe.
bool outline_across_antimeridian(void* transformer, int32_t width, int32_t height) {
  constexpr int steps = 16;  // points along each edge
  std::vector<double> x, y;
  for (int edge = 0; edge < 4; ++edge)
    for (int i = 0; i < steps; ++i) {
      const double t = double(i) / steps;
      const double along[4][2] = {{t * width, 0.0},
                                  {double(width), t * height},
                                  {(1.0 - t) * width, double(height)},
                                  {0.0, (1.0 - t) * height}};
      x.push_back(along[edge][0]);
      y.push_back(along[edge][1]);
    }
  x.push_back(x.front());
  y.push_back(y.front());
  std::vector<double> z(x.size(), 0.0);
  std::vector<int> ok(x.size(), FALSE);
  GDALGenImgProjTransform(transformer, FALSE, int(x.size()), x.data(), y.data(), z.data(),
                          ok.data());
  // The outline as lines, broken where a point is off the globe.
  std::vector<ContourLine> lines;
  std::vector<LonLat> run;
  const auto flush = [&] {
    if (run.size() >= 2)
      for (std::vector<ContourPoint>& piece : split_at_antimeridian(run)) {
        ContourLine line;
        line.points = std::move(piece);
        lines.push_back(std::move(line));
      }
    run.clear();
  };
  for (size_t i = 0; i < x.size(); ++i) {
    if (ok[i] && std::fabs(x[i]) <= 180.0 && std::fabs(y[i]) <= 90.0)
      run.push_back({x[i], y[i]});
    else
      flush();
  }
  flush();
  return !lines.empty() && antimeridian_sides(lines).both;
}

}  // namespace

bool read_like_raster(const std::string& name, LikeRaster* like, std::string* error) {
  CPLErrorReset();
  Dataset ds(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) {
    *error = "could not open the raster '" + name +
             "' (-like): " + gdal_message("not a raster that GDAL reads");
    return false;
  }
  LikeRaster l;
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (!srs) {
    *error = "the raster '" + name + "' (-like) has no coordinate system";
    return false;
  }
  if (ds->GetGeoTransform(l.geotransform) != CE_None) {
    *error = "the raster '" + name + "' (-like) has no geotransform";
    return false;
  }
  l.width = ds->GetRasterXSize();
  l.height = ds->GetRasterYSize();
  l.crs_name = crs_name_of(srs);
  char* wkt = nullptr;
  srs->exportToWkt(&wkt);
  l.wkt = wkt ? wkt : "";
  CPLFree(wkt);

  const double* gt = l.geotransform;
  const OGRSpatialReference lonlat = wgs84();
  if (srs->IsProjected() && gt[2] == 0.0 && gt[4] == 0.0 && gt[1] > 0.0 && gt[5] < 0.0) {
    // Its own nodes, in its own units: a plane has no antimeridian.
    l.planar = true;
    l.own = {gt[0], gt[3], gt[1], -gt[5], l.width, l.height};
  }
  // A projected raster can still be gridded on its own nodes.
  const auto refuse = [&](const std::string& message) {
    if (!l.planar) {
      *error = message;
      return false;
    }
    l.lonlat_problem = message;
    *like = l;
    return true;
  };
  if (srs->IsGeographic() && gt[2] == 0.0 && gt[4] == 0.0 && gt[1] > 0.0 && gt[5] < 0.0) {
    // A north-up longitude/latitude grid, in WGS 84 or another datum: the
    // grid is made on its nodes in its CRS, the lines transformed into it.
    l.same_nodes = true;
    if (!srs->IsSame(&lonlat)) l.lonlat_wkt = l.wkt;
    l.grid = {gt[0], gt[3], gt[1], -gt[5], l.width, l.height};
    // Its nodes are the grid's. Nodes beyond -180 to 180 (a raster of 0 to
    // 360, say) keep their longitudes: the lines are taken into the raster's
    // own frame of longitudes, which must not go round the globe more than
    // once.
    const double west = gt[0] + gt[1] / 2.0, east = gt[0] + (l.width - 0.5) * gt[1];
    const double slack = 1e-9 * gt[1];
    if (west < -180.0 - slack || east > 180.0 + slack) {
      if (east - west > 360.0 + slack) {
        char span[80];
        std::snprintf(span, sizeof span, "%.9g to %.9g", west, east);
        *error = "the raster '" + name + "' (-like) has nodes from longitude " + span +
                 ", which go round the globe more than once";
        return false;
      }
      l.seam = longitude_seam(west, east);
    }
    *like = l;
    return true;
  }

  char* lonlat_wkt = nullptr;
  lonlat.exportToWkt(&lonlat_wkt);
  CPLStringList options;
  options.SetNameValue("DST_SRS", lonlat_wkt);
  CPLFree(lonlat_wkt);
  void* transformer = GDALCreateGenImgProjTransformer2(ds.get(), nullptr, options.List());
  double suggested[6];
  int columns = 0, rows = 0;
  const bool ok =
      transformer && GDALSuggestedWarpOutput(ds.get(), GDALGenImgProjTransform, transformer,
                                             suggested, &columns, &rows) == CE_None;
  const bool across = ok && outline_across_antimeridian(transformer, l.width, l.height);
  if (transformer) GDALDestroyGenImgProjTransformer(transformer);
  if (across)
    return refuse(
        "the raster '" + name +
        "' (-like) lies on both sides of the antimeridian (longitude 180 = -180) in WGS 84, "
        "and a grid cannot span it: give -te and -tr for one side instead, and -t_srs for "
        "the raster's coordinate system");
  if (!ok || !(suggested[1] > 0.0) || !(suggested[5] < 0.0))
    return refuse("the raster '" + name +
                  "' (-like) cannot be brought to WGS 84: " + gdal_message("no transformation"));
  const double dlon = suggested[1], dlat = -suggested[5];
  l.grid = {suggested[0] - dlon, suggested[3] + dlat, dlon, dlat, columns + 2, rows + 2};
  // Round a pole, or up to longitude 180, the padding (or the warper's
  // suggestion itself) reaches beyond the globe, where no grid lies.
  if (!keep_on_globe(&l.grid))
    return refuse("the raster '" + name +
                  "' (-like) has no cell within latitude -90 to 90 and longitude -180 to 180 in "
                  "WGS 84");
  *like = l;
  return true;
}

namespace {

// A private directory beside the output raster, where GDAL writes it under
// its own file name (so that a driver names its side files as it would
// there) before the files take their names beside the directory, all
// together: a symbolic link at a name is replaced, not written through, and
// a failed write leaves the earlier raster as it was. The directory goes
// with what is left in it.
class WritingDirectory {
 public:
  explicit WritingDirectory(const std::string& raster_path) {
    const std::filesystem::path p(raster_path);
    beside_ = p.parent_path();
    name_ = p.filename().string();
    std::string pattern =
        ((beside_.empty() ? std::filesystem::path(".") : beside_) / ".kelprep-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      path_ = pattern;
    else
      error_number_ = errno;
  }
  ~WritingDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WritingDirectory(const WritingDirectory&) = delete;
  WritingDirectory& operator=(const WritingDirectory&) = delete;

  bool made() const { return !path_.empty(); }
  int error_number() const { return error_number_; }
  // The name GDAL writes the raster under.
  std::string file() const { return (path_ / name_).string(); }

  // Gives every file written here its name beside the directory, as one
  // unit, then removes the earlier raster's files that no new file replaced
  // (a stale side file would otherwise be read with the new raster).
  bool put_in_place(const std::vector<std::string>& earlier, std::string* error) {
    FileUnit unit;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      const std::string name = (beside_ / entry.path().filename()).string();
      if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) {
        *error = "could not write '" + name +
                 "': the format writes a directory there, which kelprep does not put in place";
        return false;
      }
      *error = unit.adopt(name, entry.path().string());
      if (!error->empty()) return false;
      names.push_back(entry.path().filename().string());
    }
    if (ec) {
      *error = "could not write '" + (beside_ / name_).string() + "': " + ec.message();
      return false;
    }
    *error = unit.commit();
    if (!error->empty()) return false;
    // earlier lies in the same directory: its files are told by their names.
    for (const std::string& old : earlier) {
      const std::string file = std::filesystem::path(old).filename().string();
      if (std::find(names.begin(), names.end(), file) == names.end()) unlink(old.c_str());
    }
    return true;
  }

 private:
  std::filesystem::path beside_;
  std::string name_;
  std::filesystem::path path_;
  int error_number_ = 0;
};

// The files in path's directory that GDAL counts as the raster at path (the
// file and its side files); none when there is no raster file there.
std::vector<std::string> earlier_files(const std::string& path) {
  std::vector<std::string> files;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return files;
  const CPLErrorStateBackuper state;  // the last error, as it was
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  Dataset ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return files;
  const CPLStringList list(ds->GetFileList());
  const std::filesystem::path beside = std::filesystem::path(path).parent_path();
  for (int i = 0; i < list.size(); ++i)
    if (std::filesystem::path(list[i]).parent_path() == beside) files.push_back(list[i]);
  return files;
}

}  // namespace

bool set_vrt_scale(const std::string& vrt_path, int decimals, std::string* error) {
  CPLErrorReset();
  Dataset ds(GDALDataset::Open(vrt_path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
  if (!ds || ds->GetRasterBand(1)->SetScale(1.0 / decimal_factor(decimals)) != CE_None ||
      ds->GetRasterBand(1)->SetOffset(0.0) != CE_None) {
    *error = "could not set the scale of '" + vrt_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  ds.reset();
  if (CPLGetLastErrorType() >= CE_Failure) {
    *error = "could not rewrite '" + vrt_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  return true;
}

bool set_vrt_crs(const std::string& vrt_path, const std::string& wkt, std::string* error) {
  CPLErrorReset();
  OGRSpatialReference srs;
  srs.importFromWkt(wkt.c_str());
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  Dataset ds(GDALDataset::Open(vrt_path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
  if (!ds || ds->SetSpatialRef(&srs) != CE_None) {
    *error =
        "could not set the coordinate system of '" + vrt_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  ds.reset();
  if (CPLGetLastErrorType() >= CE_Failure) {
    *error = "could not rewrite '" + vrt_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  return true;
}

namespace {

// The signal that asked kelprep to end while it writes the output raster,
// or 0.
volatile std::sig_atomic_t stop_signal = 0;

void note_stop(int signal) {
  stop_signal = signal;
}

// While the output raster is made: SIGINT, SIGTERM and SIGHUP stop GDAL's
// work at its next progress report, so that what was written aside goes and
// the earlier raster stays; the signal then ends kelprep as it would have
// (raised again with the earlier dispositions, at destruction, after the
// files written aside are gone). A signal that kelprep was started with
// ignored stays ignored.
class StopOnSignal {
 public:
  StopOnSignal() {
    for (int i = 0; i < count; ++i) {
      sigaction(signals_[i], nullptr, &before_[i]);
      if (before_[i].sa_handler == SIG_IGN) continue;
      struct sigaction held = {};
      held.sa_handler = note_stop;
      sigemptyset(&held.sa_mask);
      sigaction(signals_[i], &held, nullptr);
    }
  }
  ~StopOnSignal() {
    for (int i = 0; i < count; ++i) sigaction(signals_[i], &before_[i], nullptr);
    if (stop_signal != 0) {
      std::fflush(stdout);
      std::raise(stop_signal);
    }
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  static constexpr int count = 3;
  const int signals_[count] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction before_[count] = {};
};

// TermProgress's GDAL progress, which stops the work once a signal came.
int progress_unless_stopped(double complete, const char* message, void* bar) {
  TermProgress::gdal_callback(complete, message, bar);
  return stop_signal == 0 ? TRUE : FALSE;
}

}  // namespace

bool write_output_raster(const std::string& vrt_path, const RasterGrid& grid, int decimals,
                         const OutputPlan& plan, const RasterRequest& request,
                         const LikeRaster* like, bool progress, RasterWritten* written,
                         std::string* error) {
  CPLErrorReset();
  Dataset vrt(GDALDataset::Open(vrt_path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!vrt) {
    *error = "could not open kelvane's grid '" + vrt_path + "': " + gdal_message("no raster");
    return false;
  }
  const int32_t w = grid.nlon, h = grid.nlat;
  if (vrt->GetRasterXSize() != w || vrt->GetRasterYSize() != h) {
    *error = "kelvane's grid '" + vrt_path + "' is " + std::to_string(vrt->GetRasterXSize()) +
             " x " + std::to_string(vrt->GetRasterYSize()) + " nodes, not the " +
             std::to_string(w) + " x " + std::to_string(h) + " asked for";
    return false;
  }
  std::vector<float> z(size_t(w) * size_t(h));
  if (vrt->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, w, h, z.data(), w, h, GDT_Float32, 0, 0,
                                      nullptr) != CE_None) {
    *error = "could not read kelvane's grid '" + vrt_path + "': " + gdal_message("read failed");
    return false;
  }
  vrt.reset();
  // A grid on the nodes of a raster in another longitude/latitude CRS is in
  // that CRS.
  const std::string lonlat_wkt = like && like->same_nodes ? like->lonlat_wkt : "";
  return write_grid_raster(std::move(z), grid, lonlat_wkt, decimals, plan, request, like, progress,
                           written, error);
}

bool write_grid_raster(std::vector<float> z, const RasterGrid& grid, const std::string& grid_wkt,
                       int decimals, const OutputPlan& plan, const RasterRequest& request,
                       const LikeRaster* like, bool progress, RasterWritten* written,
                       std::string* error) {
  const StopOnSignal stop;
  const int32_t w = grid.nlon, h = grid.nlat;
  // Contour value units back to elevations.
  to_elevation_units(z.data(), z.size(), decimals);

  Dataset degrees = memory_raster(w, h, GDT_Float32);
  double gt[6] = {grid.left, grid.dlon, 0.0, grid.top, 0.0, -grid.dlat};
  OGRSpatialReference lonlat = wgs84();
  if (!grid_wkt.empty()) {
    lonlat.importFromWkt(grid_wkt.c_str());
    lonlat.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
  GDALRasterBand* band = degrees ? degrees->GetRasterBand(1) : nullptr;
  if (!band || degrees->SetGeoTransform(gt) != CE_None ||
      degrees->SetSpatialRef(&lonlat) != CE_None || band->SetNoDataValue(no_data) != CE_None ||
      band->RasterIO(GF_Write, 0, 0, w, h, z.data(), w, h, GDT_Float32, 0, 0, nullptr) != CE_None) {
    *error = "could not hold the grid in memory: " + gdal_message("GDAL failed");
    return false;
  }
  RasterWritten out;
  if (request.fill && !fill_nodes(*degrees, z, w, h, &out.filled, error)) return false;

  // Into another coordinate system, by GDAL's warper.
  Dataset warped;
  GDALDataset* result = degrees.get();
  OGRSpatialReference target;
  const bool to_like = like && !like->same_nodes;
  bool to_srs = false;
  if (!to_like && !request.target_srs.empty()) {
    if (target.SetFromUserInput(request.target_srs.c_str()) != OGRERR_NONE) {
      *error = "could not read the coordinate system '" + request.target_srs + "' (-t_srs)";
      return false;
    }
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to_srs = !target.IsSame(&lonlat);
  }
  if (to_like || to_srs) {
    UtilityArguments a;
    a.add("-r");
    a.add(request.resampling.empty() ? "near" : request.resampling);
    if (to_like) {
      warped = memory_raster(like->width, like->height, GDT_Float32);
      OGRSpatialReference like_srs;
      like_srs.importFromWkt(like->wkt.c_str());
      like_srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      double like_gt[6];
      std::copy(like->geotransform, like->geotransform + 6, like_gt);
      warped->SetGeoTransform(like_gt);
      warped->SetSpatialRef(&like_srs);
      warped->GetRasterBand(1)->SetNoDataValue(no_data);
      warped->GetRasterBand(1)->Fill(no_data);
    } else {
      for (const char* s : {"-of", "MEM", "-dstnodata", "-9999", "-t_srs"}) a.add(s);
      a.add(request.target_srs);
    }
    std::unique_ptr<GDALWarpAppOptions, void (*)(GDALWarpAppOptions*)> options(
        GDALWarpAppOptionsNew(a.list.List(), nullptr), GDALWarpAppOptionsFree);
    const std::string into = to_like ? like->crs_name : crs_name_of(&target);
    TermProgress bar("Warping to '" + into + "': ", progress);
    GDALWarpAppOptionsSetProgress(options.get(), progress_unless_stopped, &bar);
    GDALDatasetH source = degrees.get();
    int usage_error = FALSE;
    CPLErrorReset();
    GDALDatasetH done = GDALWarp(to_like ? nullptr : "", to_like ? warped.get() : nullptr, 1,
                                 &source, options.get(), &usage_error);
    if (!done) {
      *error = "could not warp the grid to '" + into + "': " + gdal_message("GDAL's warper failed");
      return false;
    }
    bar.finish();
    if (!to_like) warped.reset(GDALDataset::FromHandle(done));
    result = warped.get();
  }

  UtilityArguments a;
  a.add("-of");
  a.add(plan.driver);
  for (const std::string& co : request.creation_options) {
    a.add("-co");
    a.add(co);
  }
  std::unique_ptr<GDALTranslateOptions, void (*)(GDALTranslateOptions*)> options(
      GDALTranslateOptionsNew(a.list.List(), nullptr), GDALTranslateOptionsFree);
  if (!options) {
    *error = "could not write '" + plan.raster_path + "': " + gdal_message("bad options");
    return false;
  }
  WritingDirectory aside(plan.raster_path);
  if (!aside.made()) {
    *error = "could not write '" + plan.raster_path +
             "': could not make a directory beside it: " + std::strerror(aside.error_number());
    return false;
  }
  const std::vector<std::string> earlier = earlier_files(plan.raster_path);
  TermProgress bar("Writing '" + plan.raster_path + "': ", progress);
  GDALTranslateOptionsSetProgress(options.get(), progress_unless_stopped, &bar);
  int usage_error = FALSE;
  CPLErrorReset();
  Dataset file(GDALDataset::FromHandle(
      GDALTranslate(aside.file().c_str(), result, options.get(), &usage_error)));
  if (!file) {
    *error = "could not write '" + plan.raster_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  out.width = file->GetRasterXSize();
  out.height = file->GetRasterYSize();
  out.crs_name = crs_name_of(file->GetSpatialRef());
  CPLErrorReset();
  file.reset();
  if (CPLGetLastErrorType() >= CE_Failure) {
    *error = "could not write '" + plan.raster_path + "': " + gdal_message("GDAL failed");
    return false;
  }
  // A signal since the last progress report: the earlier raster stays.
  if (stop_signal != 0 || !aside.put_in_place(earlier, error)) return false;
  bar.finish();
  *written = out;
  return true;
}

}  // namespace kelvane
