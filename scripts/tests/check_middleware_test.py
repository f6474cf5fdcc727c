#!/usr/bin/env python3
"""Runs scripts/check_middleware.py on small trees written here: the glue may
include the middleware, any other library of the engine, the game or the
program fails with its file and line, test code passes, and the pending list
lets a listed include through but fails on an entry that is gone."""
import os
import sys
import tempfile

from check_case import run_case

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_middleware.py")

LEVELS = """set(TAV_LEVEL_TABLE
  "TavKinetra               260    TAV_Kinetra/Common"
  "TavSound                 210    TAV_Sound/Common"
  "GameWorld                330    Source/World"
  "GameToys                 345    Source/World/DynamicObject/Toy"
  "GameInput                349    Source/Input"
  "TumboProgram             500    App"
)
"""

CASES = [
    # (name, file, body, passes, words the report holds[, pending list])
    ("glue", "Source/World/Door.cpp", '#include "platform/physics/RigidActor.h"\n#include <KR/NodeDef.h>\n',
     True, []),
    ("engine glue", "TAV_Kinetra/Common/Rig.cpp", '#include "SR/Character.h"\n', True, []),
    ("other library", "Source/Input/Drag.cpp", '#include "Input.h"\n\n#include "platform/physics/RigidActor.h"\n',
     False, ["Source/Input/Drag.cpp:3", "GameInput", "platform/physics/RigidActor.h"]),
    # A library inside a glue folder is not the glue.
    ("deeper library", "Source/World/DynamicObject/Toy/Ball.h", '  #  include <PhysicsLayer/Shape.h>\n',
     False, ["Ball.h:1", "GameToys"]),
    ("engine", "TAV_Sound/Common/Voice.cpp", '#include "KR/Id.h"\n', False, ["TavSound"]),
    ("program", "App/Bones.cpp", '#include "SR/Body.h"\n', False, ["App/Bones.cpp:1"]),
    ("other headers", "Source/Input/Drag.cpp", '#include "World/KRTools.h"\n#include "physics/Body.h"\n',
     True, []),
    ("tests", "Source/Input/tests/DragTests.cpp", '#include "platform/physics/RigidActor.h"\n', True, []),
    ("pending", "Source/Input/Drag.cpp", '#include "KR/Id.h"\n', True, [],
     "# why\nSource/Input/Drag.cpp\tKR/Id.h\n"),
    ("stale", "Source/Input/Drag.cpp", '#include "Input.h"\n', False,
     ["middleware_pending.txt:2", "delete the entry"], "# why\nSource/Input/Drag.cpp\tKR/Id.h\n"),
]


def main():
    failures = 0
    for case in CASES:
        name, file_name, body, passes, words = case[:5]
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "cmake"))
            with open(os.path.join(root, "cmake", "TavLevels.cmake"), "w") as f:
                f.write(LEVELS)
            if len(case) > 5:
                os.makedirs(os.path.join(root, "scripts"))
                with open(os.path.join(root, "scripts", "middleware_pending.txt"), "w") as f:
                    f.write(case[5])
            os.makedirs(os.path.join(root, os.path.dirname(file_name)))
            with open(os.path.join(root, file_name), "w") as f:
                f.write(body)
            failures += run_case(CHECK, root, name, passes, words)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
