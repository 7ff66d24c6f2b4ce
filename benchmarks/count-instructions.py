#!/usr/bin/env python3
"""Instructions per stereo frame of processBlock on aarch64, counted under qemu-user.

qemu logs every translated block of guest code with its instructions (in_asm) and, with chaining off,
every execution of a block (exec); the sum over executions is the number of guest instructions run.
Two runs that differ only in the frames played give the cost per frame, without start-up.

    cmake --build build-arm64 --target corvalis_instruction_count
    benchmarks/count-instructions.py build-arm64/benchmarks/corvalis_instruction_count
"""
import os
import re
import subprocess
import sys
import tempfile

QEMU = ["qemu-aarch64-static", "-L", "/"]
FRAMES = 24576  # a multiple of both block sizes


def instructions(program, arguments):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "qemu.log")
        subprocess.run(QEMU + ["-d", "in_asm,exec,nochain", "-D", log, program] + arguments, check=True)
        sizes, total, start, count = {}, 0, None, 0
        with open(log, errors="replace") as lines:
            for line in lines:
                address = re.match(r"0x([0-9a-f]+):\s", line)
                if address:
                    start = int(address.group(1), 16) if start is None else start
                    count += 1
                    sizes[start] = count
                    continue
                start, count = None, 0
                executed = re.match(r"Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/", line)
                if executed:
                    total += sizes.get(int(executed.group(1), 16), 0)
        return total


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    print("kernels          block  instructions per stereo frame")
    for kernels in ("fastest", "straightforward"):
        for block in (32, 512):
            short = instructions(program, [kernels, str(block), str(FRAMES)])
            long = instructions(program, [kernels, str(block), str(2 * FRAMES)])
            print(f"{kernels:16} {block:5}  {(long - short) / FRAMES:.0f}")


if __name__ == "__main__":
    main()
