"""The class-ID rules of tools/check_layers.py: what they find in small fixtures, and what they leave."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import check_layers  # noqa: E402

IDS = {"object": 0, "transform": 4, "rigidbody": 54, "light": 108}
VALUES = set(IDS.values()) - {0}
DECLARATIONS = """
MonoObject* Shortcut(Quelt::GameObject& gameObject, ClassIDType classID);
Component* QueryComponentImplementation(int classID) const;
static Object* Produce(int classID, int instanceID = 0, BaseAllocator* allocator = nullptr);
void CountByClass(const std::map<int, std::pair<int, int>>& counts, int classID);
void SetLayer(int layer);
void Resize(int classCount);
struct Row { int classID = 0; };
"""


def found(code, declarations=DECLARATIONS):
    parameters = check_layers.class_id_parameters([declarations])
    return [text for _, text in check_layers.literal_class_id_arguments(code, parameters, VALUES)]


class LiteralClassIDArguments(unittest.TestCase):
    def test_a_class_id_written_as_a_number_is_found(self):
        cases = [
            ("return Shortcut(self.GetReference(), 54);", "Shortcut(... 54)"),
            ("go.QueryComponentImplementation(108)", "QueryComponentImplementation(... 108)"),
            ("Object::Produce(\n    54,\n    id)", "Produce(... 54)"),
            ("Produce(static_cast<int>(54))", "Produce(... static_cast<int>(54))"),
            ("Shortcut(go, (4))", "Shortcut(... (4))"),
            # template argument lists' commas split no argument, in a call or in its declaration
            ("Shortcut(Find<Quelt::GameObject, int>(name), 54);", "Shortcut(... 54)"),
            ("Produce(54, Pack<int, 2>(id), nullptr)", "Produce(... 54)"),
            ("CountByClass(counts, 108);", "CountByClass(... 108)"),
        ]
        for code, text in cases:
            with self.subTest(code=code):
                self.assertEqual(found(code), [text])

    def test_names_and_ordinary_numbers_are_left(self):
        cases = [
            "Shortcut(self.GetReference(), ClassID(Rigidbody));",  # by name
            "SetLayer(54);",  # no class-ID parameter
            "Resize(54);",  # an integer parameter not named for a class ID
            "Produce(classID, 54);",  # the number is the instance ID
            "Produce(7);",  # no class has this ID
            "Produce(0);",  # no class, or every class
            "Produce(54, 1, nullptr, 2);",  # more arguments than any declaration takes
            "Row row{54};",  # a field named classID is no parameter
            "Produce(a < b, c > 54);",  # comparisons, not a template argument list: two arguments
        ]
        for code in cases:
            with self.subTest(code=code):
                self.assertEqual(found(code), [])

    def test_forward_targets_of_a_binding_table_are_read_on_their_lines(self):
        table = (
            "# comment QueryComponentImplementation(54)\n"
            "get    | custom | A_Get_Custom_PropX | public X x\n"
            "get    | forward | A_Get_Custom_PropLight | public Light light | QueryComponentImplementation(108)\n"
            "get    | forward | A_Get_Custom_PropBody | public Rigidbody body | "
            "QueryComponentImplementation(ClassID(Rigidbody))\n"
        )
        parameters = check_layers.class_id_parameters([DECLARATIONS])
        hits = check_layers.literal_class_id_arguments(check_layers.forward_targets(table), parameters, VALUES)
        self.assertEqual(hits, [(3, "QueryComponentImplementation(... 108)")])


class RestatedClassIDs(unittest.TestCase):
    def test_constants_that_restate_a_class_id(self):
        cases = [
            ("constexpr int kRigidbody = 54;", ["kRigidbody = 54"]),
            ("const int kLightClassID = 108;", ["kLightClassID = 108"]),
            ("enum { kClass54 = 54 };", ["kClass54 = 54"]),
            ("constexpr int kLayer = 54;", []),  # named for no class and no class ID
            ("constexpr int kRigidbody = 55;", []),  # not the class's ID
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                self.assertEqual([text for _, text in check_layers.restated_class_ids(code, IDS)], expected)


if __name__ == "__main__":
    unittest.main()
