using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace QueltEngine
{
// Form fields for a POST: an URL-encoded body while the form holds only text fields, a multipart
// form-data body as soon as one binary field was added. A field that cannot be added (a null value or
// null contents) leaves the form as it was.
public sealed class WWWForm
{
    private List<byte[]> formValues;
    private List<string> formFieldNames;
    private List<string> formFileNames;
    private List<string> formContentTypes;
    private byte[] formBoundary;
    private bool hasBinaryFields;

    public WWWForm()
    {
        formValues = new List<byte[]>();
        formFieldNames = new List<string>();
        formFileNames = new List<string>();
        formContentTypes = new List<string>();
        // 40 letters and digits from the scripts' generator: 48..109 maps onto '0'-'9', 'A'-'Z', 'a'-'z'.
        formBoundary = new byte[40];
        for (int i = 0; i < 40; i++)
        {
            int r = Random.Range(48, 110);
            if (r > 57)
                r += 7;
            if (r > 90)
                r += 6;
            formBoundary[i] = (byte)r;
        }
    }

    public void AddField(string fieldName, string value)
    {
        AddField(fieldName, value, Encoding.UTF8);
    }

    public void AddField(string fieldName, string value, Encoding e)
    {
        // Converted first: a null value raises before any list changes.
        byte[] bytes = e.GetBytes(value);
        formFieldNames.Add(fieldName);
        formFileNames.Add(null);
        formValues.Add(bytes);
        formContentTypes.Add("text/plain; charset=\"" + e.WebName + "\"");
    }

    public void AddField(string fieldName, int i)
    {
        AddField(fieldName, i.ToString());
    }

    public void AddBinaryData(string fieldName, byte[] contents)
    {
        AddBinaryData(fieldName, contents, null, null);
    }

    public void AddBinaryData(string fieldName, byte[] contents, string fileName)
    {
        AddBinaryData(fieldName, contents, fileName, null);
    }

    public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
    {
        // The contents are checked before the form changes.
        if (contents == null)
            throw new NullReferenceException();
        hasBinaryFields = true;
        bool isPng = contents.Length > 8 && contents[0] == 137 && contents[1] == 80 && contents[2] == 78 &&
                     contents[3] == 71 && contents[4] == 13 && contents[5] == 10 && contents[6] == 26 &&
                     contents[7] == 10;
        if (fileName == null)
            fileName = fieldName + (isPng ? ".png" : ".dat");
        if (mimeType == null)
            mimeType = isPng ? "image/png" : "application/octet-stream";
        formFieldNames.Add(fieldName);
        formFileNames.Add(fileName);
        formValues.Add(contents);
        formContentTypes.Add(mimeType);
    }

    public Hashtable headers
    {
        get
        {
            Hashtable table = new Hashtable();
            if (hasBinaryFields)
                table["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(formBoundary) + "\"";
            else
                table["Content-Type"] = "application/x-www-form-urlencoded";
            return table;
        }
    }

    public byte[] data
    {
        get
        {
            MemoryStream stream = new MemoryStream(1024);
            if (hasBinaryFields)
            {
                byte[] dashes = Encoding.UTF8.GetBytes("--");
                byte[] crlf = Encoding.UTF8.GetBytes("\r\n");
                byte[] contentType = Encoding.UTF8.GetBytes("Content-Type: ");
                byte[] disposition = Encoding.UTF8.GetBytes("Content-disposition: form-data; name=\"");
                byte[] fileNameField = Encoding.UTF8.GetBytes("; filename=\"");
                byte[] quote = Encoding.UTF8.GetBytes("\"");
                for (int i = 0; i < formFieldNames.Count; i++)
                {
                    Write(stream, crlf);
                    Write(stream, dashes);
                    Write(stream, formBoundary);
                    Write(stream, crlf);
                    Write(stream, contentType);
                    Write(stream, Encoding.UTF8.GetBytes(formContentTypes[i]));
                    Write(stream, crlf);
                    Write(stream, disposition);
                    Write(stream, Encoding.UTF8.GetBytes(HeaderWord(formFieldNames[i])));
                    Write(stream, quote);
                    if (formFileNames[i] != null)
                    {
                        Write(stream, fileNameField);
                        Write(stream, Encoding.UTF8.GetBytes(HeaderWord(formFileNames[i])));
                        Write(stream, quote);
                    }
                    Write(stream, crlf);
                    Write(stream, crlf);
                    Write(stream, formValues[i]);
                }
                Write(stream, crlf);
                Write(stream, dashes);
                Write(stream, formBoundary);
                Write(stream, dashes);
                Write(stream, crlf);
            }
            else
            {
                for (int i = 0; i < formFieldNames.Count; i++)
                {
                    if (i > 0)
                        stream.WriteByte((byte)'&');
                    Write(stream, WWWTranscoder.URLEncode(Encoding.UTF8.GetBytes(formFieldNames[i])));
                    stream.WriteByte((byte)'=');
                    Write(stream, WWWTranscoder.URLEncode(formValues[i]));
                }
            }
            return stream.ToArray();
        }
    }

    // A name as it is, or as an RFC 2047 encoded word when it is not seven-bit clean or could be taken
    // for one.
    private static string HeaderWord(string name)
    {
        if (WWWTranscoder.SevenBitClean(name, Encoding.UTF8) && name.IndexOf("=?", StringComparison.Ordinal) == -1)
            return name;
        return "=?" + Encoding.UTF8.HeaderName + "?Q?" + WWWTranscoder.QPEncode(name, Encoding.UTF8) + "?=";
    }

    private static void Write(MemoryStream stream, byte[] bytes)
    {
        stream.Write(bytes, 0, bytes.Length);
    }
}
}
