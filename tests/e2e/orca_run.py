# Runs the installed screen reader with its debug file written out as it goes: the reader
# buffers the file, and a test waits on the lines it has said.
import runpy
import sys
import threading
import time

from orca import debug

script = sys.argv[1]


def flush():
    while True:
        time.sleep(0.05)
        out = debug.debugFile
        if out is not None:
            try:
                out.flush()
            except (OSError, ValueError):
                pass


threading.Thread(target=flush, daemon=True).start()
sys.argv = [script] + sys.argv[2:]
runpy.run_path(script, run_name="__main__")
