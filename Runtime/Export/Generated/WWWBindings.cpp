// Native bodies of the QueltEngine.WWW internal calls (table: WWW.bindings). The managed object keeps
// its request in m_NativeRecord and owns one reference to it until DestroyWWW.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Returns the field by reference so that Bind and DestroyWWW can write it as well as read it. The
// object must not be null; callers test that first.
void*& RecordOf(MonoObject* self)
{
    return reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord;
}

// The receiver's request; a disposed one raises.
WWW& RequestOf(MonoObject* self)
{
    // A null receiver is folded into the disposed case, so the field is never read through a null
    // pointer and both raise the same error.
    void* record = self != nullptr ? RecordOf(self) : nullptr;
    if (record == nullptr)
        RaiseNullException("WWW class has already been disposed.");
    return *static_cast<WWW*>(record);
}

// Gives Release the plain function shape the main-thread queue takes; DestroyWWW passes it
// together with the record.
void ReleaseRequest(void* record)
{
    static_cast<WWW*>(record)->Release();
}

MonoArray* NewByteArray(const uint8_t* data, size_t size)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    // An empty result may come with a null data pointer, as the bytes getter passes for an
    // unfinished download, so the copy is skipped.
    if (size > 0)
        std::memcpy(mono_array_addr(array, uint8_t, 0), data, size);
    return array;
}

// Not a pure test: a cached request also logs the error, so callers ask once and then return
// without data.
bool IsCachedRequest(WWW& request)
{
    if (request.GetType() != WWW::kCachedRequest)
        return false;
    ErrorString("WWWCached data can only be accessed using the assetBundle property!");
    return true;
}

// Takes the one reference that DestroyWWW later gives back. A null request is stored as null, and
// later getters then treat the object as disposed.
void Bind(MonoObject* self, WWW* request)
{
    // A native pointer field: no write barrier is needed.
    RecordOf(self) = request;
    if (request != nullptr)
        request->Retain();
    // The finalizer queues its release for the main thread.
    EnsureMainThreadReleasePolling();
}
} // namespace

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* iHeaders)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    WWW* request = nullptr;
    {
        // The inner scope destroys the strings, headers and bytes before Bind runs. Create
        // receives pointers into them, so it has to take its own copy before the scope closes.
        const std::string urlText = MonoStringToCpp(url);
        WWW::Headers headers;
        const int count = iHeaders != nullptr ? mono_array_length_safe(iHeaders) : 0;
        // The array is a flat list of name, value, name, value. With 5 entries the pairs (0,1) and
        // (2,3) are used and the unpaired last name is dropped.
        for (int i = 0; i + 1 < count; i += 2)
            headers[MonoStringToCpp(mono_array_get(iHeaders, MonoString*, i))] =
                MonoStringToCpp(mono_array_get(iHeaders, MonoString*, i + 1));
        const char* body = nullptr;
        // The length tells no post data (-1) from an empty post array (0), since the body pointer
        // can be null in both cases.
        int length = -1;
        std::vector<char> bytes;
        if (postData != nullptr)
        {
            length = mono_array_length_safe(postData);
            bytes.assign(mono_array_addr(postData, char, 0), mono_array_addr(postData, char, 0) + length);
            body = bytes.data();
        }
        request = WWW::Create(urlText.c_str(), body, length, headers);
    }
    Bind(self, request);
}

void WWW_CUSTOM_WWW(MonoObject* self, MonoString* url, SInt32 version)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    WWW* request = nullptr;
    {
        const std::string urlText = MonoStringToCpp(url);
        // Takes only the address and a version; this route carries no post data or headers.
        request = WWW::CreateCached(urlText.c_str(), version);
    }
    Bind(self, request);
}

void WWW_CUSTOM_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    if (self == nullptr)
        return;
    void* record = RecordOf(self);
    // Cleared before the release, so a second call finds null and returns: the reference is given
    // back once, even when the finalizer follows an explicit dispose.
    RecordOf(self) = nullptr;
    if (record == nullptr)
        return;
    WWW* request = static_cast<WWW*>(record);
    if (cancel)
    {
        // Dispose, on the main thread.
        request->Cancel();
        // Comes after Cancel because it may drop the last reference, after which the request must
        // not be touched.
        request->Release();
    }
    else
    {
        // The finalizer's thread.
        QueueMainThreadRelease(&ReleaseRequest, record);
    }
}

MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    // Declared outside the scope so the copied bytes outlive the request, whose buffer may go with
    // the Release below. An unfinished transfer leaves it empty, and the script gets an empty
    // string rather than null.
    std::string body;
    {
        const std::string urlText = MonoStringToCpp(url);
        WWW* request = WWW::Create(urlText.c_str(), nullptr, -1, WWW::Headers());
        request->Retain();
        // The transfer runs in the frame loop: only a body that is already complete is answered.
        if (request->IsDone())
            body.assign(reinterpret_cast<const char*>(request->GetData()), request->GetSize());
        request->Release();
    }
    return MonoStringNewLength(body.data(), static_cast<int>(body.size()));
}

MonoBoolean WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    return RequestOf(self).IsDone();
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    return RequestOf(self).GetProgress();
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    return RequestOf(self).GetUploadProgress();
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    WWW& request = RequestOf(self);
    return MonoStringNew(request.GetUrl());
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(MonoObject* self)
{
    WWW& request = RequestOf(self);
    return MonoStringNew(request.GetResponseHeaders());
}

SInt32 WWW_Get_Custom_PropSize(MonoObject* self)
{
    WWW& request = RequestOf(self);
    // Until the data is available the size reads 0, not a partial count.
    return request.HasDownloadedOrMayBlock() ? static_cast<SInt32>(request.GetSize()) : 0;
}

MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    // Does not go through RequestOf: a disposed object answers with a text where the other getters
    // raise. Null means the request has no error.
    if (self == nullptr || RecordOf(self) == nullptr)
        return MonoStringNew("WWW request was cancelled");
    const char* error = static_cast<WWW*>(RecordOf(self))->GetError();
    return error != nullptr ? MonoStringNew(error) : nullptr;
}

SInt32 WWW_Get_Custom_PropThreadPriority(MonoObject* self)
{
    return RequestOf(self).GetThreadPriority();
}

void WWW_Set_Custom_PropThreadPriority(MonoObject* self, SInt32 value)
{
    RequestOf(self).SetThreadPriority(value);
}

MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW& request = RequestOf(self);
    // Three outcomes short of data: a disposed object has already raised, a cached request gives
    // null with a logged error, and an unfinished download gives an empty array.
    if (IsCachedRequest(request))
        return nullptr;
    if (!request.HasDownloadedOrMayBlock())
        return NewByteArray(nullptr, 0);
    return NewByteArray(request.GetData(), request.GetSize());
}

MonoObject* WWW_Get_Custom_PropTexture(MonoObject* self)
{
    WWW& request = RequestOf(self);
    if (IsCachedRequest(request))
        return nullptr;
    // Each read of the property builds a new texture, set up fully before the image is loaded into
    // it. A script that wants one texture should keep the result.
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // An unfinished download gives the placeholder picture.
    if (request.HasDownloadedOrMayBlock())
        LoadMemoryBufferIntoTexture(*texture, request.GetData(), request.GetSize(), kLoadImageUncompressed);
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, kLoadImageUncompressed);
    return ObjectToMonoObject(texture);
}

void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, Reference<Texture2D> tex)
{
    WWW& request = RequestOf(self);
    // Tested before the target is resolved, so a missing texture goes unnoticed until the download
    // is ready.
    if (IsCachedRequest(request) || !request.HasDownloadedOrMayBlock())
        return;
    Texture2D& texture = tex.GetReference();
    const TextureFormat format = texture.GetTextureFormat();
    // Same choice as Texture2D's LoadImage: a target already in a DXT format stays with compressed
    // loading.
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    LoadMemoryBufferIntoTexture(texture, request.GetData(), request.GetSize(),
                                dxt ? kLoadImageCompressed : kLoadImageUncompressed);
}

MonoObject* WWW_CUSTOM_GetAudioClip(MonoObject* self, MonoBoolean threeD)
{
    WWW& request = RequestOf(self);
    if (IsCachedRequest(request))
        return nullptr;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    clip->Reset();
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clip->Set3D(threeD != 0);
    // The clip gets the request itself rather than finished bytes, so there is no download check
    // here. If the stream cannot start, the new clip is destroyed so that it does not linger
    // without an owner.
    if (!clip->InitStream(&request, nullptr))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return ObjectToMonoObject(clip);
}

MonoObject* WWW_Get_Custom_PropOggVorbis(MonoObject*)
{
    // No streamed Ogg format on this platform.
    ErrorString("Streaming of 'ogg' on this platform is not supported");
    return nullptr;
}

void WWW_CUSTOM_LoadQueltWeb(MonoObject* self)
{
    WWW& request = RequestOf(self);
    // An unfinished download returns silently; a finished one only writes the log line, and
    // nothing is loaded.
    if (!request.HasDownloadedOrMayBlock())
        return;
    const std::string text = "Requested loading quelt web file " + request.GetUrl() +
                             ". This will only be loaded in the web player.";
    LogString(text.c_str());
}

MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    // No IsCachedRequest check here: this is the one data property that cached requests may use.
    return ObjectToMonoObject(ExtractAssetBundle(RequestOf(self)));
}
