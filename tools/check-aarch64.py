#!/usr/bin/env python3
"""Checks that every source of the audio path compiles for aarch64.

Takes each compile command of src/dsp, src/chain, src/modules and src/core from the build's
compile_commands.json, runs it with Debian's aarch64 cross compiler and -fsyntax-only (the build's own
flags and defines, x86 tuning flags left out), and fails when any source does not compile. Ninja runs
the checks, so a source is checked again only when it, a header it includes or its command changed.
Given an aarch64 build folder as well (tools/aarch64-tests.sh), only the sources that build does not
compile are checked: the ones on the plug-in wrapper, whose modules need the target's graphics libraries.

Usage: check-aarch64.py [build folder [aarch64 build folder]]   (default: build/ beside tools/)
Environment: TESSARO_JOBS (parallel compilers, default 4), TESSARO_CROSS_CXX (default aarch64-linux-gnu-g++).
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import time

AUDIO_PATH = ("src/dsp/", "src/chain/", "src/modules/", "src/core/")
# Flags with a value in the next argument that only concern the object file being written.
OUTPUT_FLAGS = {"-o", "-MF", "-MT", "-MQ"}
DROPPED_FLAGS = {"-c", "-MD", "-MMD"}
X86_PREFIXES = ("-march=", "-mtune=", "-msse", "-mavx", "-mfma", "-mbmi", "-mpopcnt")


def cross_command(entry, compiler):
    """The entry's command for the cross compiler, checking syntax only."""
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    while args and os.path.basename(args[0]) in ("ccache", "sccache"):
        args = args[1:]

    result = [compiler]
    skip_next = False
    for arg in args[1:]:
        if skip_next:
            skip_next = False
        elif arg in OUTPUT_FLAGS:
            skip_next = True
        elif arg in DROPPED_FLAGS or arg.startswith(X86_PREFIXES) or arg == entry["file"]:
            pass
        else:
            result.append(arg)
    return result + ["-fsyntax-only", entry["file"]]


def ninja_escape(text):
    """Text as a ninja file takes it in a path or a variable."""
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


def write_ninja_file(folder, sources, compiler, root):
    """One stamp per source, remade when the source, a header it includes or its command changes."""
    lines = [
        "rule check",
        "  command = cd $dir && $cmd -MD -MF $out.d && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "  description = aarch64 $source",
        "",
    ]
    stamps = []
    for entry in sources:
        relative = os.path.relpath(entry["file"], root)
        stamp = os.path.join(folder, relative.replace("/", "_") + ".checked")
        stamps.append(stamp)
        command = " ".join(shlex.quote(arg) for arg in cross_command(entry, compiler))
        lines += [
            f"build {ninja_escape(stamp)}: check {ninja_escape(entry['file'])}",
            f"  dir = {shlex.quote(entry['directory']).replace('$', '$$')}",
            f"  cmd = {command.replace('$', '$$')}",
            f"  source = {relative.replace('$', '$$')}",
        ]
    with open(os.path.join(folder, "build.ninja"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return stamps


def compiled_sources(build):
    """The sources a build compiles, from its compile_commands.json."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return {os.path.realpath(e["file"]) for e in json.load(f)}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    cross_build = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    compiler = os.environ.get("TESSARO_CROSS_CXX", "aarch64-linux-gnu-g++")
    jobs = int(os.environ.get("TESSARO_JOBS", "4"))

    if shutil.which(compiler) is None:
        print(f"check-aarch64: {compiler} is missing (tools/setup.sh installs g++-aarch64-linux-gnu)")
        return 1

    database = os.path.join(build, "compile_commands.json")
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)

    audio_path = [e for e in entries if os.path.relpath(e["file"], root).startswith(AUDIO_PATH)]
    audio_path = list({e["file"]: e for e in audio_path}.values())
    if not audio_path:
        print(f"check-aarch64: no audio-path sources in {database}")
        return 1
    cross_compiled = compiled_sources(cross_build) if cross_build else set()
    audio_path = [e for e in audio_path if os.path.realpath(e["file"]) not in cross_compiled]
    if cross_build:
        print(f"check-aarch64: {len(cross_compiled)} sources compiled by the aarch64 build")

    # Each source is checked again only when it, a header it includes or its command changed.
    folder = os.path.join(build, "aarch64-check")
    os.makedirs(folder, exist_ok=True)
    stamps = write_ninja_file(folder, audio_path, compiler, root)

    started = time.monotonic()
    run = subprocess.run(["ninja", "-C", folder, "-k", "0", "-j", str(jobs)], capture_output=True, text=True)
    seconds = time.monotonic() - started
    failed = [s for s in stamps if not os.path.exists(s)]
    if run.returncode != 0:
        print(run.stdout, file=sys.stderr)

    print(f"check-aarch64: {len(stamps) - len(failed)} of {len(stamps)} {'other ' if cross_build else ''}audio-path "
          f"sources compile for aarch64 ({seconds:.0f} s)")
    for stamp in sorted(failed):
        print(f"  fails: {os.path.basename(stamp)[:-len('.checked')]}")
    return 1 if failed or run.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
