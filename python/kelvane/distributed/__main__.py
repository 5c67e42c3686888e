"""python3 -m kelvane.distributed: the command line."""

import sys

from kelvane.distributed.command_line import main

sys.exit(main())
