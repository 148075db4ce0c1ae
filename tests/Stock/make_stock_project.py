#!/usr/bin/env python3
# Writes the project description of the stock scripts' test bundle: one scene whose patches of ground
# each hold the characters, cameras and objects of a group of stock scripts, far enough apart that they
# never meet. Each scene module below adds its patch; the probe (Fixtures/StockProbe.cs) plays the
# cases and logs what it measures.
#
#   make_stock_project.py OUT.json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stock_project  # noqa: E402
import stock_motion  # noqa: E402

# The scene modules, in the order their objects are written.
SCENE_MODULES = [stock_motion]


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_stock_project.py OUT.json\n")
        return 2
    project = stock_project.Project("Stock Scripts Check")
    camera = project.game_object("mainCamera", "Main Camera", position=(0, 5, -20),
                                 tag=stock_project.TAG_MAIN_CAMERA)
    camera.component("Camera", "Camera", {"m_ClearFlags": 2})
    project.game_object("probe", "Probe").script("StockProbe")
    for module in SCENE_MODULES:
        module.add(project)
    project.write(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
