"""Every example in the documents runs as printed.

The documents are the README, NEWS.md, doc/*.md, bench/RESULTS.md and the
manual pages doc/*.1. In Markdown every fenced block names its kind: `sh`,
`python` and `cpp` blocks are examples and run; `text` blocks (synopses,
output, commands that need root, a cluster or a desktop) are not. In a
manual page the blocks of its EXAMPLES section run as shell commands.

A document's examples run in order in one fresh directory, as a reader
follows them: the source's examples/ and the build directory are there as
`examples` and `build` (so `build/kelvane` is the program that
./scripts/build makes), the build directory leads PATH (so `kelvane` and
`kelprep` are those programs, as once installed), PYTHONPATH holds the
build's Python module, and no display is named. A shell block passes when
bash runs it (with -e and pipefail) to status 0, a Python block when the
interpreter does, and a C++ block when it compiles against the build's
library and its program ends with status 0.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(os.environ["KELVANE_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["KELVANE_BUILD_DIR"])
CXX = os.environ.get("CXX", "c++")

KINDS = ("sh", "python", "cpp", "text")


def markdown_documents():
    docs = [SOURCE / "README.md", SOURCE / "NEWS.md", SOURCE / "bench" / "RESULTS.md"]
    docs += sorted((SOURCE / "doc").glob("*.md"))
    return [d for d in docs if d.exists()]


def markdown_blocks(path):
    """(kind, code) of every fenced block; a block may be indented, as in a
    list item."""
    blocks = []
    for m in re.finditer(r"^( *)```(\w*)[^\n]*\n(.*?)^\1```$", path.read_text(), re.M | re.S):
        indent, kind, body = m.group(1), m.group(2), m.group(3)
        lines = [line[len(indent):] if line.startswith(indent) else line
                 for line in body.splitlines()]
        blocks.append((kind, "\n".join(lines) + "\n"))
    return blocks


def man_page_blocks(path):
    """The shell commands of the EXAMPLES section, with the roff escapes
    read as the page shows them."""
    text = path.read_text()
    m = re.search(r"^\.SH EXAMPLES\n(.*?)(?=^\.SH )", text, re.M | re.S)
    if not m:
        return []
    blocks = re.findall(r"^\.(?:nf|EX)\n(.*?)^\.(?:fi|EE)$", m.group(1), re.M | re.S)
    unescape = [("\\(aq", "'"), ("\\(dq", '"'), ("\\-", "-"), ("\\e", "\\"), ("\\(mu", "×")]
    result = []
    for b in blocks:
        for escape, character in unescape:
            b = b.replace(escape, character)
        result.append(("sh", b))
    return result


def fixtures(directory):
    """The files the manual pages' examples name, as a reader has them: the
    example's contour lines as contours.gpkg and as a Shapefile in UTM, and
    the middle of the example's elevation model warped to UTM (its edges
    within the lines, as a spline border needs)."""
    gpkg = SOURCE / "examples" / "luxembourg_contours.gpkg"
    shutil.copy(gpkg, directory / "contours.gpkg")
    shutil.copy(gpkg, directory / "luxembourg_contours.gpkg")
    subprocess.run(["ogr2ogr", "-q", "-t_srs", "EPSG:32632", directory / "contours.shp", gpkg],
                   check=True)
    subprocess.run(["gdalwarp", "-q", "-t_srs", "EPSG:32632", "-tr", "200", "200",
                    "-te_srs", "EPSG:4326", "-te", "5.9", "49.6", "6.3", "49.9",
                    SOURCE / "examples" / "luxembourg_elev.tif", directory / "dem_utm.tif"],
                   check=True)


def environment(home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(home)
    env["PATH"] = f"{BUILD}{os.pathsep}{env.get('PATH', '')}"
    env["PYTHONPATH"] = str(BUILD / "python")
    return env


def run_block(kind, code, directory, env):
    if kind == "sh":
        return subprocess.run(["bash", "-e", "-o", "pipefail", "-c", code], cwd=directory,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=600)
    if kind == "python":
        return subprocess.run([sys.executable, "-c", code], cwd=directory, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=600)
    source = directory / "example.cpp"
    source.write_text(code)
    built = subprocess.run([CXX, "-std=c++20", "-Wall", "-Wextra", "-Werror",
                            f"-I{SOURCE / 'include'}", source, "-o", directory / "example",
                            f"-L{BUILD}", "-lkelvane", f"-Wl,-rpath,{BUILD}"],
                           capture_output=True, text=True)
    if built.returncode != 0:
        return built
    return subprocess.run([directory / "example"], cwd=directory, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)


def needs(kind, code):
    """The reason a block cannot run here (a peer that is not installed), or
    None."""
    if kind == "sh" and "qgis_process.bin" in code and not shutil.which("qgis_process.bin"):
        return "QGIS is not installed"
    for module, package in (("osgeo", "python3-gdal"), ("distributed", "python3-distributed")):
        if kind == "python" and re.search(rf"^\s*(from|import) {module}\b", code, re.M):
            try:
                __import__(module)
            except ImportError:
                return f"{package} is not installed"
    return None


DOCUMENTS = markdown_documents() + sorted((SOURCE / "doc").glob("*.1"))


@pytest.mark.parametrize("path", DOCUMENTS, ids=lambda p: str(p.relative_to(SOURCE)))
def test_examples_run_as_printed(path, tmp_path):
    blocks = man_page_blocks(path) if path.suffix == ".1" else markdown_blocks(path)
    unknown = [code.splitlines()[0] if code.strip() else "" for kind, code in blocks
               if kind not in KINDS]
    assert not unknown, f"blocks without one of the kinds {KINDS}: {unknown}"
    examples = [(kind, code) for kind, code in blocks if kind != "text"]
    if not examples:
        pytest.skip("no examples")
    (tmp_path / "examples").symlink_to(SOURCE / "examples")
    (tmp_path / "build").symlink_to(BUILD)
    home = tmp_path / "home"
    home.mkdir()
    if path.suffix == ".1":
        fixtures(tmp_path)
    env = environment(home)
    for kind, code in examples:
        if needs(kind, code):
            pytest.skip(needs(kind, code))
        r = run_block(kind, code, tmp_path, env)
        assert r.returncode == 0, f"{kind} block:\n{code}\nstdout:\n{r.stdout}\nstderr:\n{r.stderr}"


def test_kelprep_examples_make_what_they_say(tmp_path):
    """kelprep's manual page examples make the rasters that the page says:
    lux.tif in degrees, new_utm.tif on the nodes of dem_utm.tif, and
    lux_utm.tif in UTM zone 32N on 100 m cells aligned to 100 m, with
    values up to its edge within the fill's reach."""
    gdal = pytest.importorskip("osgeo.gdal")
    np = pytest.importorskip("numpy")
    (tmp_path / "examples").symlink_to(SOURCE / "examples")
    (tmp_path / "build").symlink_to(BUILD)
    home = tmp_path / "home"
    home.mkdir()
    fixtures(tmp_path)
    env = environment(home)
    printed = ""
    for kind, code in man_page_blocks(SOURCE / "doc" / "kelprep.1"):
        r = run_block(kind, code, tmp_path, env)
        assert r.returncode == 0, f"{code}\n{r.stdout}\n{r.stderr}"
        printed += r.stdout

    def opened(name):
        ds = gdal.Open(str(tmp_path / name))
        return ds, ds.GetSpatialRef().GetAuthorityCode(None)

    lux, code = opened("lux.tif")
    assert code == "4326"
    assert lux.GetGeoTransform()[1] == 0.002
    new, code = opened("new_utm.tif")
    dem, _ = opened("dem_utm.tif")
    assert code == "32632"
    assert new.GetGeoTransform() == dem.GetGeoTransform()
    assert (new.RasterXSize, new.RasterYSize) == (dem.RasterXSize, dem.RasterYSize)
    utm, code = opened("lux_utm.tif")
    left, dx, _, top, _, dy = utm.GetGeoTransform()
    assert code == "32632" and (dx, dy) == (100, -100) and left % 100 == 0 and top % 100 == 0
    values = utm.GetRasterBand(1).ReadAsArray()
    edges = np.concatenate([values[0], values[-1], values[:, 0], values[:, -1]])
    assert (edges != -9999).mean() > 0.5
    # What is still without value is what the report says lies farther out.
    left = re.search(r"^Filled \d+ nodes? without value inside the data and \d+ beyond it, up to "
                     r"the grid's edge within 100 cells of a value \(GDAL's fill-nodata\); "
                     r"(\d+) nodes? farther out stays? without value$", printed, re.M)
    assert left, printed
    assert np.count_nonzero(values == -9999) == int(left.group(1))
