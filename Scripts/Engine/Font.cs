using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// A font asset.
public partial class Font : Object
{
}
}
