#!/usr/bin/env python3
"""The installed files and the Debian package, checked from the outside.

  prefix: `cmake --install` into a scratch prefix; the installed kelvane
          answers --version, every manual page renders without a warning,
          and kelvane.1 names every switch the program knows.
  deb:    `cpack -G DEB` into a scratch directory; the package holds the
          programs, the manual pages (compressed), the completions, the QGIS
          plugin and /usr/share/doc/kelvane (copyright, changelog.Debian.gz,
          the example data), the library in the multiarch directory, its
          binaries are stripped, its Depends field is computed, lintian
          reports no error, and the programs run from the extracted package,
          kelprep on the example data there.
  deb-install: the package installed with dpkg into a scratch root (an
          overlay of / in a mount namespace of its own, so the machine is not
          touched), used, and removed: nothing of it stays, and the module no
          longer imports. Skipped (status 77) where that cannot be made.
"""
import argparse
import os
import re
import shutil
import string
import subprocess
import sys
import tempfile
from pathlib import Path


def fail(message):
    sys.exit(f"FAIL: {message}")


def run(cmd, cwd=None, env=None, check=True):
    r = subprocess.run([str(c) for c in cmd], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True)
    if check and r.returncode != 0:
        fail(f"{' '.join(map(str, cmd))} exited {r.returncode}\n"
             f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def program_env(home):
    """The environment for running a program: no display, a home of its own."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(home)
    env["XDG_CONFIG_HOME"] = str(Path(home) / "config")
    return env


def installed_files(source_dir):
    """Where each shipped source file lands, relative to the prefix."""
    files = {"bin/kelvane": None, "bin/kelprep": None}
    for page in sorted((source_dir / "doc").glob("*.1")):
        files[f"share/man/man1/{page.name}"] = page
    completions = source_dir / "completion"
    if completions.is_dir():
        for script in sorted(completions.iterdir()):
            files[f"share/bash-completion/completions/{script.name}"] = script
    plugin = source_dir / "qgis/kelvane_processing"
    for script in sorted(plugin.glob("*.py")):
        files[f"share/qgis/python/plugins/kelvane_processing/{script.name}"] = script
    files["share/qgis/python/plugins/kelvane_processing/metadata.txt"] = None
    files["share/doc/kelvane/copyright"] = None
    for example in ("luxembourg_contours.gpkg", "PROVENANCE.md", "synthetic/hills.bin"):
        files[f"share/doc/kelvane/examples/{example}"] = source_dir / "examples" / example
    return files


def packaged_files(source_dir):
    """Where each shipped file lands in the package, relative to /usr: the
    manual pages compressed, the Debian changelog beside the copyright."""
    files = {re.sub(r"^(share/man/man\d/.*)$", r"\1.gz", rel)
             for rel in installed_files(source_dir)}
    files.add("share/doc/kelvane/changelog.Debian.gz")
    return sorted(files)


def multiarch():
    return run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.decode().strip()


def check_version(kelvane, version, scratch):
    r = run([kelvane, "--version"], cwd=scratch, env=program_env(scratch))
    if r.stdout != f"kelvane {version}\n".encode() or r.stderr:
        fail(f"{kelvane} --version printed {r.stdout!r}, {r.stderr!r}")


def known_switches(kelvane, scratch):
    """The one-letter switches kelvane knows, found by asking it.

    A switch that acts is acknowledged on standard output before the input
    data set is opened (some want ON or OFF after them: both are offered). A
    video switch names the video type, so the video choice file, here one
    naming no type, is not read and the run gets past the display start."""
    env = program_env(scratch)
    config = Path(env["XDG_CONFIG_HOME"]) / "kelvane"
    config.mkdir(parents=True, exist_ok=True)
    grid = ["missing", "out", "0", "0", "1", "1", "1", "1", "0"]

    def output(args, video_choice):
        if video_choice:
            (config / "givvideo.typ").write_text(video_choice)
        else:
            (config / "givvideo.typ").unlink(missing_ok=True)
        r = run([kelvane] + args, cwd=scratch, env=env, check=False)
        return r.returncode, r.stdout

    plain = output(grid, "")
    no_type = output(["/?"], "?")
    if plain[0] != 1 or no_type[0] != 1:
        fail(f"the probes of kelvane did not fail as expected: {plain}, {no_type}")
    found = set()
    for letter in string.ascii_lowercase:
        switch = "/" + letter
        if output(grid + [switch, "ON", switch, "OFF"], "") != plain:
            found.add(switch)
        if output([switch], "?") != no_type:
            found.add(switch)
    if not found:
        fail("kelvane acknowledged no switch at all")
    return found


def check_prefix(args, scratch):
    prefix = scratch / "prefix"
    run([args.cmake, "--install", args.build_dir, "--prefix", prefix])
    for rel, source in installed_files(args.source_dir).items():
        path = prefix / rel
        if not path.is_file():
            fail(f"{rel} is not installed")
        if source is not None and path.read_bytes() != source.read_bytes():
            fail(f"{rel} differs from {source}")
    check_version(prefix / "bin/kelvane", args.version, scratch)

    env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
    pages = sorted((prefix / "share/man/man1").glob("*.1"))
    for page in pages:
        r = run(["groff", "-ww", "-b", "-man", "-z", page], env=env)
        if r.stdout or r.stderr:
            fail(f"groff warns about {page.name}:\n{r.stderr.decode()}")
        r = run(["man", "-l", page], env=env)
        if r.stderr or b"NAME" not in r.stdout or b"SYNOPSIS" not in r.stdout:
            fail(f"man -l {page.name} did not render:\n{r.stderr.decode()}")

    # Each switch is named in the SWITCHES section, case aside as for kelvane.
    text = run(["man", "-l", prefix / "share/man/man1/kelvane.1"], env=env).stdout.decode()
    section = re.search(r"^SWITCHES\n(.*?)^\S", text, re.M | re.S)
    text = section.group(1) if section else ""
    missing = sorted(s for s in known_switches(prefix / "bin/kelvane", scratch)
                     if not re.search(r"(?<![\w/])" + re.escape(s) + r"\b", text, re.I))
    if missing:
        fail(f"kelvane.1 does not name the switches {' '.join(missing)}")


def check_deb(args, scratch):
    out = scratch / "package"
    run([args.cpack, "-G", "DEB", "--config", args.build_dir / "CPackConfig.cmake", "-B", out])
    debs = list(out.glob("*.deb"))
    if len(debs) != 1:
        fail(f"cpack made {len(debs)} .deb files in {out}")
    deb = debs[0]

    listing = run(["dpkg-deb", "-c", deb]).stdout.decode()
    # Each line ends in the path, or in "path -> target" for a link.
    contents = {line.split()[5].removeprefix("./").rstrip("/") for line in listing.splitlines()}
    libdir = f"usr/lib/{multiarch()}"
    for rel in [*packaged_files(args.source_dir), f"../{libdir}/libkelvane.so.1",
                f"../{libdir}/pkgconfig/kelvane.pc"]:
        path = os.path.normpath(f"usr/{rel}")
        if path not in contents:
            fail(f"the package lacks {path}:\n{listing}")
    if any(c.startswith("usr/lib/libkelvane") or c == "usr/lib/pkgconfig" for c in contents):
        fail(f"the library lies outside {libdir}:\n{listing}")

    fields = {f: run(["dpkg-deb", "-f", deb, f]).stdout.decode().strip()
              for f in ("Package", "Version", "Depends")}
    if fields["Package"] != "kelvane" or fields["Version"] != args.debian_version:
        fail(f"the package is {fields['Package']} {fields['Version']}")
    # Computed from the linked libraries: the C and C++ run-times, SDL2,
    # libpng and GDAL (kelprep) each appear as a package of their own.
    depends = [d.split()[0] for d in fields["Depends"].split(",") if d.strip()]
    for lib in ("libc6", "libstdc++6", "libsdl2", "libpng", "libgdal"):
        if not any(d.startswith(lib) for d in depends):
            fail(f"Depends names no {lib} package: {fields['Depends']!r}")

    # No lintian error; each warning is one that doc/packaging.md lists.
    r = run(["lintian", "--no-cfg", "--tag-display-limit", "0", deb], check=False)
    lines = r.stdout.decode().splitlines()
    errors = [line for line in lines if line.startswith("E: ")]
    if r.returncode not in (0, 1) or errors:
        fail(f"lintian exited {r.returncode}:\n" + "\n".join(errors) + r.stderr.decode())
    documented = (args.source_dir / "doc/packaging.md").read_text()
    unlisted = [line for line in lines
                if line.startswith("W: ") and f"`{line.split()[2]}" not in documented]
    if unlisted:
        fail("lintian warns of what doc/packaging.md does not list:\n" + "\n".join(unlisted))

    root = scratch / "root"
    run(["dpkg", "-x", deb, root])
    # Every ELF file is stripped of its symbols.
    for path in sorted(p for p in root.rglob("*") if p.is_file() and not p.is_symlink()):
        if path.read_bytes()[:4] != b"\x7fELF":
            continue
        described = run(["file", "-b", path]).stdout.decode()
        if "not stripped" in described or "with debug_info" in described:
            fail(f"{path.relative_to(root)} is not stripped: {described}")
    kelvane = root / "usr/bin/kelvane"
    check_version(kelvane, args.version, scratch)
    work = scratch / "work"
    work.mkdir()
    got = run([kelvane], cwd=work, env=program_env(work), check=False)
    want = run([args.build_dir / "kelvane"], cwd=work, env=program_env(work), check=False)
    if got.returncode != 2 or want.returncode != 2 or got.stdout != want.stdout or got.stderr:
        fail(f"the packaged kelvane without arguments: status {got.returncode}, "
             f"{got.stdout!r}, {got.stderr!r}")
    if b"kelvane [in] [out]" not in got.stdout or list(work.iterdir()):
        fail("the packaged kelvane printed no usage text, or left files behind")
    helped = run([root / "usr/bin/kelprep", "--help"], cwd=work, env=program_env(work))
    if b"kelprep" not in helped.stdout:
        fail(f"the packaged kelprep --help printed {helped.stdout!r}")
    examples = root / "usr/share/doc/kelvane/examples"
    run([root / "usr/bin/kelprep", "-q", "-a", "elev", "-tr", "0.01", "0.01",
         examples / "luxembourg_contours.gpkg", "lux"], cwd=work, env=program_env(work))
    if not (work / "lux.bin").is_file():
        fail("kelprep wrote no data set from the packaged example data")


# Run as root in the scratch root: the package installed, its module
# imported (which may write caches), used, removed; then every path of the
# package must be gone and the module no longer import.
IN_SCRATCH_ROOT = r"""
set -e
dpkg --force-depends -i /tmp/package/kelvane.deb >/tmp/dpkg.log 2>&1 || {
    cat /tmp/dpkg.log; exit 1; }
dpkg -L kelvane | sort > /tmp/paths
test -d /usr/share/qgis/python/plugins/kelvane_processing/__pycache__
if [ "$PYTHON_MODULE" = yes ]; then
    test -d /usr/lib/python3/dist-packages/kelvane/__pycache__
    /usr/bin/python3 -c 'import kelvane'
fi
kelprep -q -a elev -tr 0.01 0.01 /usr/share/doc/kelvane/examples/luxembourg_contours.gpkg /tmp/lux
test -f /tmp/lux.bin
dpkg -r kelvane >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; exit 1; }
for dir in /usr/lib/python3/dist-packages/kelvane /usr/share/qgis/python/plugins/kelvane_processing \
        /usr/share/doc/kelvane /usr/include/kelvane; do
    if [ -e "$dir" ]; then echo "left behind: $(find "$dir")"; exit 1; fi
done
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then echo "left behind: $path"; exit 1; fi
done < /tmp/paths
if /usr/bin/python3 -c 'import kelvane' 2>/dev/null; then echo "kelvane still imports"; exit 1; fi
echo removed-cleanly
"""


def check_deb_install(args, scratch):
    """The package installed into and removed from a scratch root."""
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("dpkg"):
        print("deb-install: skipped: needs root, unshare and dpkg")
        sys.exit(77)
    out = scratch / "package"
    run([args.cpack, "-G", "DEB", "--config", args.build_dir / "CPackConfig.cmake", "-B", out])
    deb = next(out.glob("*.deb"))
    # A build under the sanitizers makes no Python module.
    listing = run(["dpkg-deb", "-c", deb]).stdout.decode()
    module = "yes" if "/dist-packages/kelvane/__init__.py" in listing else "no"
    layers = {name: scratch / name for name in ("upper", "work", "merged")}
    for d in layers.values():
        d.mkdir()
    merged = layers["merged"]
    # The overlay and the mounts in it live in a mount namespace of their own
    # and go with it.
    setup = (f"mount -t overlay overlay -o lowerdir=/,upperdir={layers['upper']},"
             f"workdir={layers['work']} {merged} || exit 77; "
             f"mount --bind /dev {merged}/dev && mount -t proc proc {merged}/proc && "
             f"mount -t tmpfs tmpfs {merged}/tmp && mkdir {merged}/tmp/package && "
             f"cp {deb} {merged}/tmp/package/kelvane.deb && "
             f"exec chroot {merged} /bin/sh -s")
    r = subprocess.run(["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", setup],
                       input=f"PYTHON_MODULE={module}\n{IN_SCRATCH_ROOT}".encode(),
                       capture_output=True,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
    if r.returncode == 77:
        print("deb-install: skipped: no overlay file system here")
        sys.exit(77)
    if r.returncode != 0 or b"removed-cleanly" not in r.stdout:
        fail(f"install and removal in the scratch root failed ({r.returncode}):\n"
             f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=("prefix", "deb", "deb-install"))
    p.add_argument("--build-dir", type=Path, required=True)
    p.add_argument("--source-dir", type=Path, required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--debian-version", required=True)
    p.add_argument("--cmake", required=True)
    p.add_argument("--cpack", required=True)
    args = p.parse_args()
    with tempfile.TemporaryDirectory(prefix=f"kelvane-{args.mode}-") as d:
        checks = {"prefix": check_prefix, "deb": check_deb, "deb-install": check_deb_install}
        checks[args.mode](args, Path(d))
    print(f"{args.mode}: ok")


if __name__ == "__main__":
    main()
