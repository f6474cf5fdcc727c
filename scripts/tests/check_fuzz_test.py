#!/usr/bin/env python3
"""Runs scripts/check_fuzz.py on small trees written here: a library folder
with a fuzz target's source and the CMakeLists that declares it, changed one
way per case; the check's verdict and what it names are compared with what
each case expects."""
import os
import sys
import tempfile

from check_case import run_case

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_fuzz.py")

ENTRY = 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n'
DECLARED = "tav_fuzz_target(NAME fuzz_door SOURCES fuzz_door.cpp DEPS Door SEED_SOURCES fuzz_door_seeds.cpp)\n"
WRAPPED = """function(door_fuzz name source)
  tav_fuzz_target(NAME ${name} SOURCES ${source} DEPS Door SEED_SOURCES fuzz_door_seeds.cpp)
endfunction()
door_fuzz(fuzz_door fuzz_door.cpp)
"""

CASES = [
    # name, files, passes, words the output names
    ("declared", {"Door/fuzz/CMakeLists.txt": DECLARED}, True, ["1 entry points"]),
    ("through a function", {"Door/fuzz/CMakeLists.txt": WRAPPED}, True, []),
    ("declared a folder above", {"Door/CMakeLists.txt": DECLARED.replace("fuzz_door.cpp", "fuzz/fuzz_door.cpp")},
     True, []),
    ("not declared", {"Door/fuzz/CMakeLists.txt": "add_library(door_fuzz OBJECT fuzz_other.cpp)\n"}, False,
     ["Door/fuzz/fuzz_door.cpp", "no tav_fuzz_target"]),
    ("without seeds", {"Door/fuzz/CMakeLists.txt": DECLARED.replace(" SEED_SOURCES fuzz_door_seeds.cpp", "")},
     False, ["fuzz_door has no SEED_SOURCES"]),
    ("a fuzzer of its own", {"Door/fuzz/CMakeLists.txt": DECLARED +
                             "add_executable(fuzz_door_own fuzz_door.cpp)\n"
                             "target_link_options(fuzz_door_own PRIVATE -fsanitize=address,fuzzer)\n"},
     False, ["-fsanitize=fuzzer outside"]),
    ("instrumentation only", {"Door/fuzz/CMakeLists.txt": DECLARED,
                              "CMakeLists.txt": "add_compile_options(-fsanitize=fuzzer-no-link,address)\n"},
     True, []),
]

failures = 0
for name, files, passes, words in CASES:
    with tempfile.TemporaryDirectory() as root:
        all_files = {"Door/fuzz/fuzz_door.cpp": ENTRY, "Door/fuzz/fuzz_door_seeds.cpp": "int main() { return 0; }\n"}
        all_files.update(files)
        for path, text in all_files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        failures += run_case(CHECK, root, name, passes, words)
sys.exit(1 if failures else 0)
