using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace QueltEngine
{
// A web request: constructing one starts a GET or POST at once; poll isDone or yield the object from a
// coroutine, then read the body as bytes or text, and the response headers. The first field is the
// native request (reference counted; this object owns one reference until Dispose or the finalizer).
[StructLayout(LayoutKind.Sequential)]
public sealed partial class WWW : IDisposable
{
    internal IntPtr m_NativeRecord;

    public WWW(string url)
    {
        InitWWW(url, null, null);
    }

    public WWW(string url, byte[] postData)
    {
        InitWWW(url, postData, null);
    }

    public WWW(string url, byte[] postData, Hashtable headers)
    {
        InitWWW(url, postData, FlattenedHeaders(headers));
    }

    public WWW(string url, WWWForm form)
    {
        // The form's headers are read before its data.
        string[] headers = FlattenedHeaders(form.headers);
        InitWWW(url, form.data, headers);
    }

    public void Dispose()
    {
        DestroyWWW(true);
    }

    ~WWW()
    {
        DestroyWWW(false);
    }

    public static WWW LoadFromCacheOrDownload(string url, int version)
    {
        return new WWW(url, version);
    }

    // A new request's texture, read at once without waiting: a download that has not finished gives the
    // native getter's placeholder.
    public static Texture2D GetTextureFromURL(string url)
    {
        return new WWW(url).texture;
    }

    public static string EscapeURL(string s)
    {
        return EscapeURL(s, Encoding.UTF8);
    }

    public static string EscapeURL(string s, Encoding e)
    {
        if (s == null)
            return null;
        if (s == "")
            return "";
        return WWWTranscoder.URLEncode(s, e);
    }

    public static string UnEscapeURL(string s)
    {
        return UnEscapeURL(s, Encoding.UTF8);
    }

    public static string UnEscapeURL(string s, Encoding e)
    {
        if (s == null)
            return null;
        if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
            return s;
        return WWWTranscoder.URLDecode(s, e);
    }

    // Upper-cased header names (by the invariant culture, so that a Turkish "i" cannot miss) to values.
    public Dictionary<string, string> responseHeaders
    {
        get
        {
            if (!isDone)
                throw new QueltException("WWW is not finished downloading yet");
            return ParseHTTPHeaderString(responseHeadersString);
        }
    }

    // The body decoded by the charset the response's content type names, else UTF-8.
    public string text
    {
        get
        {
            if (!isDone)
                throw new QueltException("WWW is not ready downloading yet");
            byte[] body = bytes;
            Encoding encoding = null;
            string contentType;
            if (responseHeaders.TryGetValue("CONTENT-TYPE", out contentType))
            {
                string charset = CharsetOf(contentType);
                if (charset != null)
                {
                    try
                    {
                        encoding = Encoding.GetEncoding(charset);
                    }
                    catch (Exception)
                    {
                    }
                }
            }
            if (encoding == null)
                encoding = Encoding.UTF8;
            return encoding.GetString(body, 0, body.Length);
        }
    }

    public string data
    {
        get { return text; }
    }

    // A 3-D clip of the download (its URL's extension names the format); not ready until it is done.
    public AudioClip audioClip
    {
        get { return GetAudioClip(true); }
    }

    private static string CharsetOf(string contentType)
    {
        foreach (string part in contentType.Split(';'))
        {
            string parameter = part.Trim();
            if (!parameter.StartsWith("charset=", StringComparison.OrdinalIgnoreCase))
                continue;
            string value = parameter.Substring(8).Trim();
            if (value.Length >= 2 && value[0] == '"' && value[value.Length - 1] == '"')
                value = value.Substring(1, value.Length - 2);
            return value;
        }
        return null;
    }

    private static string[] FlattenedHeaders(Hashtable headers)
    {
        if (headers == null)
            return null;
        string[] flattened = new string[headers.Count * 2];
        int i = 0;
        IDictionaryEnumerator entries = headers.GetEnumerator();
        try
        {
            while (entries.MoveNext())
            {
                flattened[i++] = entries.Key.ToString();
                flattened[i++] = entries.Value.ToString();
            }
        }
        finally
        {
            IDisposable disposable = entries as IDisposable;
            if (disposable != null)
                disposable.Dispose();
        }
        return flattened;
    }

    private static Dictionary<string, string> ParseHTTPHeaderString(string input)
    {
        if (input == null)
            throw new ArgumentException("The response header block is null");
        Dictionary<string, string> headers = new Dictionary<string, string>();
        StringReader reader = new StringReader(input);
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            int separator = line.IndexOf(": ", StringComparison.Ordinal);
            if (separator == -1)
                continue;
            headers[line.Substring(0, separator).ToUpperInvariant()] = line.Substring(separator + 2);
        }
        return headers;
    }
}
}
