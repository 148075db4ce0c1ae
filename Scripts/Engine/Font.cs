using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// A font asset. `new Font()` makes only the managed object: no engine font stands behind it, so its
// members fail as those of a missing object.
public partial class Font : Object
{
}
}
