/*
 * Collects parse messages in a set whose ordering also decides which entries are duplicates, so
 * reading them back gives line order without a separate sort.
 */
#include "External/vorlex/ShaderErrors.h"

bool ShaderErrors::ShaderError::operator<(const ShaderError& other) const
{
    if (m_Line != other.m_Line)
        return m_Line < other.m_Line;
    // The flags stay out of the comparison, so they cannot tell two entries apart.
    return m_Message < other.m_Message;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool programError)
{
    ShaderError error;
    error.m_Message = message;
    error.m_Line = line;
    error.m_Warning = warning;
    error.m_ProgramError = programError;
    // The set ignores an equal entry, so the flags of the first report stay.
    m_Errors.insert(error);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.m_Warning)
            return true;
    }
    return false;
}

void ShaderErrors::ClearNonProgramErrors()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (!it->m_ProgramError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}
