#!/usr/bin/env python3
"""Runs scripts/check_folders.py on small trees written here: folders of the
game that include one way pass, two that include each other fail with their
counts, test code and the engine are not counted, an include is resolved as
the compiler does (beside the file first, then from the lowest library), and
the pending list lets a listed pair through but fails on an entry that is
gone."""
import os
import sys
import tempfile

from check_case import run_case

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_folders.py")

LEVELS = """set(TAV_LEVEL_TABLE
  "TavSound                 210    TAV_Sound/Common"
  "GameCore                 310    Source/Core"
  "GameWorld                330    Source/World"
  "GameToys                 345    Source/World/Toy"
  "GameRender               350    Source/Render"
  "GameCollectables         355    Source/World/Collectable"
  "GameManager              380    Source/GameManager"
)
"""

# Includes that go one way only: the manager uses the world and the render,
# the render the world, every folder the core.
DOWNWARD = {
    "Source/Core/Events.h": "#pragma once\n",
    "Source/World/World.h": '#pragma once\n#include "Events.h"\n',
    "Source/World/Toy/Ball.h": '#pragma once\n#include "World.h"\n',
    "Source/Render/Render.cpp": '#include "World.h"\n#include "Toy/Ball.h"\n',
    "Source/GameManager/Manager.cpp": '#include "Render/Render.cpp"\n#include "Ball.h"\n#include "Events.h"\n',
}

PAIR = ["Source/Render <-> Source/World", "3 includes one way", "1 the other",
        "Source/World/Toy/Ball.cpp -> Source/Render/Render.h"]

CASES = [
    # (name, files, passes, words the report holds[, pending list])
    ("one way", DOWNWARD, True, ["no two top-level folders of the game include each other"]),
    # A library deep in a folder includes a folder that includes the folder.
    ("each other", dict(DOWNWARD, **{
        "Source/Render/Render.h": '#pragma once\n#include "World.h"\n',
        "Source/World/Toy/Ball.cpp": '#include "Ball.h"\n#include <Render.h>\n',
    }), False, PAIR),
    # Test code only consumes: it may include from any folder.
    ("test code", dict(DOWNWARD, **{
        "Source/World/tests/RenderTests.cpp": '#include "Render/Render.cpp"\n',
        "Source/World/testing/FakeRender.h": '#include "Render.cpp"\n',
        "Source/World/fuzz/fuzz_render.cpp": '#include "Render.cpp"\n',
    }), True, []),
    # The engine and the program are not folders of the game.
    ("engine", dict(DOWNWARD, **{
        "TAV_Sound/Common/Voice.cpp": '#include "Events.h"\n',
        "Source/Core/Sound.cpp": '#include "Voice.cpp"\n',
    }), True, []),
    # An include finds the file beside it before a lower library's.
    ("beside", dict(DOWNWARD, **{
        "Source/Render/Glow.h": "#pragma once\n",
        "Source/World/Collectable/Glow.h": "#pragma once\n",
        "Source/World/Collectable/Coin.cpp": '#include "Glow.h"\n',
    }), True, []),
    ("not beside", dict(DOWNWARD, **{
        "Source/Render/Glow.h": "#pragma once\n",
        "Source/World/Collectable/Glow.h": "#pragma once\n",
        "Source/World/Collectable/Coin.cpp": '#include "Glow.h"\n',
        "Source/World/Collectable/Shine/Coin.cpp": '#include "Glow.h"\n',
    }), False, ["Source/World/Collectable/Shine/Coin.cpp -> Source/Render/Glow.h"]),
    # A name that several libraries hold is taken from the lowest.
    ("lowest", dict(DOWNWARD, **{
        "Source/Core/Names.h": "#pragma once\n",
        "Source/Render/Names.h": "#pragma once\n",
        "Source/World/Place.cpp": '#include "Names.h"\n',
    }), True, []),
    ("lowest the other way", dict(DOWNWARD, **{
        "Source/Render/Names.h": "#pragma once\n",
        "Source/GameManager/Names.h": "#pragma once\n",
        "Source/World/Place.cpp": '#include "Names.h"\n',
    }), False, ["Source/Render <-> Source/World", "Source/World/Place.cpp -> Source/Render/Names.h"]),
    # An include that names no file (system, generated) is not counted.
    ("no file", dict(DOWNWARD, **{
        "Source/World/Place.cpp": '#include <vector>\n#include "Render/Generated.h"\n',
    }), True, []),
    ("pending", dict(DOWNWARD, **{
        "Source/World/Place.cpp": '#include "Render.cpp"\n',
    }), True, ["listed: Source/Render <-> Source/World"], "# why\nSource/World\tSource/Render/\n"),
    ("stale", DOWNWARD, False, ["folders_pending.txt:2", "Source/Render and Source/World", "delete the entry"],
     "# why\nSource/Render\tSource/World\n"),
    ("bad entry", DOWNWARD, False, ["folders_pending.txt:1", "two folders"], "Source/Render Source/World\n"),
]


def main():
    failures = 0
    for case in CASES:
        name, files, passes, words = case[:4]
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "cmake"))
            with open(os.path.join(root, "cmake", "TavLevels.cmake"), "w") as f:
                f.write(LEVELS)
            if len(case) > 4:
                os.makedirs(os.path.join(root, "scripts"))
                with open(os.path.join(root, "scripts", "folders_pending.txt"), "w") as f:
                    f.write(case[4])
            for file_name, body in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(file_name)), exist_ok=True)
                with open(os.path.join(root, file_name), "w") as f:
                    f.write(body)
            failures += run_case(CHECK, root, name, passes, words)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
