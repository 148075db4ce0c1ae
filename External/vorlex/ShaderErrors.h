// External/vorlex/ShaderErrors.h
// The messages one shader parse collects: lexer and grammar errors, directive warnings and the
// errors of GPU programs. Entries are kept ordered by line, then by message text; an entry with the
// same line and message as one already held is dropped whatever its flags, so a fault reported
// twice shows once.
#pragma once
#include <set>
#include <string>

class ShaderErrors
{
public:
    struct ShaderError
    {
        std::string m_Message;
        int m_Line = 0;              // -1 or 0 where no line applies
        bool m_Warning = false;      // warnings never make HasErrors true
        bool m_ProgramError = false; // raised by a GPU program; kept by ClearNonProgramErrors

        // Orders by line, then message: the identity of an entry.
        bool operator<(const ShaderError& other) const;
    };
    typedef std::set<ShaderError> ErrorSet;

    void AddShaderError(const std::string& message, int line, bool warning, bool programError);
    // True when any entry is not a warning.
    bool HasErrors() const;
    // Removes every entry that is not a program error (a re-parse starts from the program errors).
    void ClearNonProgramErrors();

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};
