"""Prints where the Python package goes under an installation prefix: the
interpreter's own directory for the prefix when it has one (Debian's
dist-packages for /usr and /usr/local, the user's site for the user base),
else the usual site-packages under the prefix."""
import os
import site
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
schemes = sysconfig.get_scheme_names()
if prefix == "/usr" and "deb_system" in schemes:
    scheme, base = "deb_system", prefix
elif prefix == "/usr/local" and "posix_local" in schemes:
    scheme, base = "posix_local", "/usr"
elif prefix == os.path.normpath(site.getuserbase()):
    scheme, base = "posix_user", prefix
else:
    scheme, base = "posix_prefix", prefix
print(sysconfig.get_path("platlib", scheme,
                         vars={"base": base, "platbase": base, "userbase": base}))
