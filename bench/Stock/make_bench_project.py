#!/usr/bin/env python3
# Writes the project of the stock scripts' benchmark bundle: 50 characters with the motor and
# first-person input, each on a floor of its own, and 50 bare controllers that one script moves;
# the benchmark switches between the two sets (Fixtures/StockBenchSwitch.cs).
#
#   make_bench_project.py OUT.json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "Stock"))
import stock_project  # noqa: E402
from stock_motion import CONTROLLER  # noqa: E402

CROWD = 50


def main():
    project = stock_project.Project("Stock Scripts Benchmark", probe_namespace="QueltStockBench")
    for name in ["CharacterMotor", "FPSInputController", "CombineChildren"]:
        project.stock_script(name)
    camera = project.game_object("mainCamera", "Main Camera", position=(0, 5, -20),
                                 tag=stock_project.TAG_MAIN_CAMERA)
    camera.component("Camera", "Camera", {"m_ClearFlags": 2})
    for i in range(CROWD):
        x = 30 * i
        project.box("floor%d" % i, (x, -0.5, 0), (20, 1, 200))
        walker = project.game_object("walker%d" % i, "Walker %d" % i, position=(x - 5, 0.02, 0))
        walker.component("CharacterController", "Controller", CONTROLLER)
        walker.script("CharacterMotor")
        walker.script("FPSInputController")
        bare = project.game_object("bare%d" % i, "Bare %d" % i, position=(x + 5, 0.02, 0))
        bare.component("CharacterController", "Controller", CONTROLLER)
    project.game_object("bareMover", "Bare Mover").script("BareMover", enabled=False)
    project.write(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
