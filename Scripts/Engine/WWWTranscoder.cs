using System;
using System.IO;
using System.Text;

namespace QueltEngine
{
// URL encoding ('%' escapes, '+' for a space) and the quoted-printable Q encoding ('=' escapes, '_'
// for a space) of bytes and strings. Decoding never fails: a malformed escape gives '?', and an escape
// with fewer than two bytes after it is copied as it is.
public class WWWTranscoder
{
    private static byte[] qpHexTable = Encoding.ASCII.GetBytes("0123456789ABCDEF");
    private static byte[] urlHexTable = Encoding.ASCII.GetBytes("0123456789ABCDEF");
    private static byte urlEscapeByte = (byte)'%';
    private static byte urlSpaceByte = (byte)'+';
    private static byte[] urlEscapedBytes = Encoding.ASCII.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
    private static byte qpEscapeByte = (byte)'=';
    private static byte qpSpaceByte = (byte)'_';
    private static byte[] qpEscapedBytes = Encoding.ASCII.GetBytes("&;=?\"'%+_");

    public static string URLEncode(string toEncode)
    {
        return URLEncode(toEncode, Encoding.UTF8);
    }

    public static string URLEncode(string toEncode, Encoding e)
    {
        return Encoding.ASCII.GetString(Encode(e.GetBytes(toEncode), urlEscapeByte, urlSpaceByte, urlEscapedBytes, false));
    }

    public static byte[] URLEncode(byte[] toEncode)
    {
        return Encode(toEncode, urlEscapeByte, urlSpaceByte, urlEscapedBytes, false);
    }

    public static string QPEncode(string toEncode)
    {
        return QPEncode(toEncode, Encoding.UTF8);
    }

    public static string QPEncode(string toEncode, Encoding e)
    {
        return Encoding.ASCII.GetString(Encode(e.GetBytes(toEncode), qpEscapeByte, qpSpaceByte, qpEscapedBytes, true));
    }

    public static byte[] QPEncode(byte[] toEncode)
    {
        return Encode(toEncode, qpEscapeByte, qpSpaceByte, qpEscapedBytes, true);
    }

    public static string URLDecode(string toDecode)
    {
        return URLDecode(toDecode, Encoding.UTF8);
    }

    public static string URLDecode(string toDecode, Encoding e)
    {
        byte[] decoded = Decode(Encoding.ASCII.GetBytes(toDecode), urlEscapeByte, urlSpaceByte);
        return e.GetString(decoded, 0, decoded.Length);
    }

    public static byte[] URLDecode(byte[] toDecode)
    {
        return Decode(toDecode, urlEscapeByte, urlSpaceByte);
    }

    public static string QPDecode(string toDecode)
    {
        return QPDecode(toDecode, Encoding.UTF8);
    }

    public static string QPDecode(string toDecode, Encoding e)
    {
        byte[] decoded = Decode(Encoding.ASCII.GetBytes(toDecode), qpEscapeByte, qpSpaceByte);
        return e.GetString(decoded, 0, decoded.Length);
    }

    public static byte[] QPDecode(byte[] toDecode)
    {
        return Decode(toDecode, qpEscapeByte, qpSpaceByte);
    }

    public static bool SevenBitClean(string s)
    {
        return SevenBitClean(s, Encoding.UTF8);
    }

    public static bool SevenBitClean(string s, Encoding e)
    {
        return SevenBitClean(e.GetBytes(s));
    }

    public static bool SevenBitClean(byte[] input)
    {
        for (int i = 0; i < input.Length; i++)
        {
            if (input[i] < 32 || input[i] > 126)
                return false;
        }
        return true;
    }

    public static byte[] Byte2Hex(byte b, byte[] hexChars)
    {
        return new byte[] { hexChars[b >> 4], hexChars[b & 15] };
    }

    public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool qpTable)
    {
        MemoryStream stream = new MemoryStream(input.Length * 2);
        for (int i = 0; i < input.Length; i++)
        {
            byte b = input[i];
            if (b == 32)
            {
                stream.WriteByte(space);
            }
            else if (b < 32 || b > 126 || Array.IndexOf(forbidden, b) != -1)
            {
                stream.WriteByte(escapeChar);
                stream.Write(Byte2Hex(b, qpTable ? qpHexTable : urlHexTable), 0, 2);
            }
            else
            {
                stream.WriteByte(b);
            }
        }
        return stream.ToArray();
    }

    public static byte[] Decode(byte[] input, byte escapeChar, byte space)
    {
        MemoryStream stream = new MemoryStream(input.Length);
        int j = 0;
        while (j < input.Length)
        {
            byte b = input[j];
            if (b == space)
            {
                stream.WriteByte(32);
                j += 1;
            }
            else if (b == escapeChar && j + 2 < input.Length)
            {
                stream.WriteByte(Hex2Byte(input, j + 1));
                j += 3;
            }
            else
            {
                stream.WriteByte(b);
                j += 1;
            }
        }
        return stream.ToArray();
    }

    private static int HexDigit(byte b)
    {
        if (b >= '0' && b <= '9')
            return b - '0';
        if (b >= 'A' && b <= 'F')
            return b - 'A' + 10;
        if (b >= 'a' && b <= 'f')
            return b - 'a' + 10;
        return -1;
    }

    public static byte Hex2Byte(byte[] b, int offset)
    {
        int high = HexDigit(b[offset]);
        int low = HexDigit(b[offset + 1]);
        if (high < 0 || low < 0)
            return 63;
        return (byte)(high * 16 + low);
    }
}
}
