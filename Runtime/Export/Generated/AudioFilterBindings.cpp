// Native bodies of the filters' and the reverb zone's internal calls (their .bindings tables). Filter
// setters store the value and apply every parameter at once; zone setters store, verify and apply.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <algorithm>

namespace
{
// The echo delay is kept in whole milliseconds: truncated toward zero, negative and NaN giving 0.
UInt32 WholeMilliseconds(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<UInt32>(value);
}
} // namespace

// ---- AudioLowPassFilter ----

// ---- AudioHighPassFilter ----

// ---- AudioDistortionFilter ----

// ---- AudioEchoFilter ----

void AudioEchoFilter_SetDelay(Reference<AudioEchoFilter> self, float value)
{
    self.GetReference().SetDelay(WholeMilliseconds(value));
}

// ---- AudioChorusFilter ----

// ---- AudioReverbFilter ----

// ---- AudioReverbZone ----
