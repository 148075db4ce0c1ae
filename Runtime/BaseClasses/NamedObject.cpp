/*
 * Defines the abstract class's registration and transfer redirects, and a name setter that turns
 * null into an empty string.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include <cstring>

IMPLEMENT_ABSTRACT_CLASS(NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name = name;
}
