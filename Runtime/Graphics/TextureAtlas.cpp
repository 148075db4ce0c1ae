/*
 * Packs several textures into one atlas and reports where each landed, as fractions of the atlas
 * size. PackTextureAtlasSimple drops nulls and duplicates, then hands the rest to
 * PackTextureAtlas, which picks a format and retries the layout, first growing the atlas and then
 * shrinking the textures, until they fit. Only then is the atlas given storage and filled, by
 * pixel blits or by copying compressed blocks. The placements point into the layout tree, so the
 * tree must stay untouched until the rectangles are written.
 */
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Bounds the layout loop. Textures with a side of 4 or less no longer shrink, so a set with too
// many of them would otherwise be retried forever.
constexpr int kMaxShrinkRounds = 100;

// During one pack the choice starts at kDXT1 and moves only towards kNone, which stands for an
// ARGB32 atlas.
enum class AtlasCompression
{
    kNone,
    kDXT1,
    kDXT5
};

// A region of the atlas in a binary tree. A leaf is free or taken; a split region has both
// children, and only they can take textures.
struct Node
{
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    Rectf rect;
    bool taken = false;

    // Dropping the children frees the whole subtree, so node pointers from an earlier attempt are
    // dead after this.
    void Reset(const Rectf& area)
    {
        left.reset();
        right.reset();
        rect = area;
        taken = false;
    }

    // Finds a free leaf depth first and cuts it down until the texture fills it, apart from slack
    // of up to twice the padding. The longer leftover is cut first, which keeps the larger free
    // piece whole. With no padding, 64 x 64 into 256 x 256 first splits off a 256 x 64 strip,
    // leaving 256 x 192 free, then cuts the strip into 64 x 64 and 192 x 64. Returns null when no
    // free leaf is large enough.
    Node* Insert(float width, float height, float padding, bool alignTo4)
    {
        if (left)
        {
            if (Node* placed = left->Insert(width, height, padding, alignTo4))
                return placed;
            return right->Insert(width, height, padding, alignTo4);
        }
        if (taken || rect.width < width || rect.height < height)
            return nullptr;
        const float leftoverWidth = rect.width - width;
        const float leftoverHeight = rect.height - height;
        if ((leftoverWidth <= 2.0f * padding && leftoverHeight <= 2.0f * padding) ||
            (alignTo4 && leftoverWidth < 4.0f && leftoverHeight < 4.0f))
        {
            taken = true;
            return this;
        }
        left = std::make_unique<Node>();
        right = std::make_unique<Node>();
        if (leftoverWidth > leftoverHeight)
        {
            // The left part keeps the exact extent while the right part starts at the aligned
            // split. Width 6 with padding 1 gives a left part of 7 and a right part starting at 8,
            // with one column unused.
            const float split = AlignedSplit(width + padding, alignTo4);
            left->rect = Rectf(rect.x, rect.y, width + padding, rect.height);
            right->rect = Rectf(rect.x + split, rect.y, rect.x + rect.width - (rect.x + split), rect.height);
        }
        else
        {
            const float split = AlignedSplit(height + padding, alignTo4);
            left->rect = Rectf(rect.x, rect.y, rect.width, height + padding);
            right->rect = Rectf(rect.x, rect.y + split, rect.width, rect.y + rect.height - (rect.y + split));
        }
        return left->Insert(width, height, padding, alignTo4);
    }

    static float AlignedSplit(float extent, bool alignTo4)
    {
        // Scripts choose the padding: keep the split inside the int range.
        int split = (int)std::clamp(extent, -1.0e9f, 1.0e9f);
        // DXT data is stored in 4 x 4 pixel blocks, so regions have to start on multiples of four
        // for blocks to be copied whole. Rounding goes up: 7 becomes 8, and 8 stays 8.
        if (alignTo4)
            split = (split + 3) / 4 * 4;
        return (float)split;
    }
};

// Largest power of two not above value, and 1 for values below 1: 1000 gives 512. Comparing with
// value / 2 keeps the doubling from overflowing.
int FloorPowerOfTwo(int value)
{
    int power = 1;
    while (power <= value / 2)
        power *= 2;
    return power;
}

// The size a texture takes in the atlas, after any shrinking, and the leaf it was given. The leaf
// belongs to the layout tree.
struct Placement
{
    int width = 0;
    int height = 0;
    Node* node = nullptr;
};

// Writes level 0 only; the smaller levels are built later by RebuildMipMap. False means the atlas
// gave no writable view.
bool FillUncompressed(Texture2D& atlas, Texture2D** textures, const std::vector<int>& order,
                      const std::vector<Placement>& placements)
{
    ImageReference atlasView;
    if (!atlas.GetWriteImageReference(&atlasView, 0, 0))
        return false;
    // Padding and space no texture covers would otherwise keep undefined content; they become
    // transparent black.
    atlasView.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAll);
    for (int index : order)
    {
        const Placement& placement = placements[index];
        ImageReference target = atlasView.ClipImage((int)placement.node->rect.x, (int)placement.node->rect.y,
                                                    placement.width, placement.height);
        ImageReference source;
        // A source with uncompressed pixels is scaled straight from its own memory to the
        // placement size.
        if (textures[index]->GetWriteImageReference(&source, 0, 0))
            target.BlitImage(source, ImageReference::kBlitBilinearScale);
        else
        {
            // Compressed sources give no view, so they are extracted into a temporary image. It
            // already has the placement size, so a plain copy is enough. If the extraction fails,
            // the area stays clear.
            Image extracted(placement.width, placement.height, kTexFormatRGBA32);
            if (textures[index]->ExtractImage(&extracted, 0))
                target.BlitImage(extracted, ImageReference::kBlitCopy);
        }
    }
    return true;
}

// Copies compressed blocks level by level without decoding them. This relies on no texture having
// been shrunk: any shrinking switches the atlas to the uncompressed path, so here each placement
// has the size of its texture.
void FillCompressed(Texture2D& atlas, Texture2D** textures, const std::vector<int>& order,
                    const std::vector<Placement>& placements)
{
    uint8_t* atlasData = atlas.GetRawImageData();
    // Clears the whole mip chain, because the loop below may stop before the smallest levels.
    std::memset(atlasData, 0, (size_t)atlas.GetCompleteImageSize());
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const int atlasLevels = atlas.CountDataMipmaps();
    for (int index : order)
    {
        Texture2D& texture = *textures[index];
        const Placement& placement = placements[index];
        const uint8_t* sourceData = texture.GetRawImageData();
        if (sourceData == nullptr)
            continue;
        int x = (int)placement.node->rect.x;
        int y = (int)placement.node->rect.y;
        int nodeWidth = placement.width;
        int nodeHeight = placement.height;
        int sourceWidth = texture.GetDataWidth();
        int sourceHeight = texture.GetDataHeight();
        int atlasWidth = atlas.GetDataWidth();
        int atlasHeight = atlas.GetDataHeight();
        const int levels = std::min(texture.CountDataMipmaps(), atlasLevels);
        for (int level = 0; level < levels; ++level)
        {
            const uint8_t* source =
                sourceData + CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(),
                                                   texture.GetTextureFormat(), level);
            uint8_t* levelData = atlasData + CalculateMipMapOffset(atlas.GetDataWidth(),
                                                                   atlas.GetDataHeight(), atlasFormat, level);
            const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
            // Addresses count in blocks, not pixels: in a DXT1 atlas 64 pixels wide, x = 8 and y =
            // 4 give (1 * 16 + 2) * 8 = byte 144.
            uint8_t* destination = levelData + ((size_t)(y / 4) * (atlasWidth / 4) + x / 4) * blockBytes;
            // Blocks of the destination rows keep the atlas's row pitch: copy row by row of blocks.
            const int sourceBlockBytes = texture.GetTextureFormat() == kTexFormatDXT1 ? 8 : 16;
            const int blocksWide = std::min(sourceWidth, atlasWidth - x) / 4;
            const int blocksHigh = std::min(sourceHeight, atlasHeight - y) / 4;
            for (int row = 0; row < blocksHigh; ++row)
            {
                const uint8_t* sourceRow = source + (size_t)row * (sourceWidth / 4) * sourceBlockBytes;
                uint8_t* destinationRow = destination + (size_t)row * (atlasWidth / 4) * blockBytes;
                // One DXT5 source makes the whole atlas DXT5, so the only mismatch that can occur
                // is a DXT1 source in a DXT5 atlas.
                if (texture.GetTextureFormat() == atlasFormat)
                    BlitCopyCompressedImage(atlasFormat, sourceRow, blocksWide * 4, 4, destinationRow,
                                            blocksWide * 4, 4, false);
                else
                    BlitCopyCompressedDXT1ToDXT5(sourceRow, blocksWide * 4, 4, destinationRow, blocksWide * 4,
                                                 4);
            }
            // The sides stop at 4 because even the smallest compressed level occupies one full
            // block.
            sourceWidth = std::max(sourceWidth / 2, 4);
            sourceHeight = std::max(sourceHeight / 2, 4);
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            x /= 2;
            y /= 2;
            nodeWidth /= 2;
            nodeHeight /= 2;
            // Once the position is off the block grid or the texture is smaller than a block,
            // copying would touch blocks shared with neighbours. A 16-pixel texture at x = 8 gets
            // levels 0 and 1, then x = 2 ends it; its share of the lower levels stays zero.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 4 || nodeHeight < 4)
                break;
        }
    }
}
} // namespace

// Entries of textures must not be null, and rects needs room for count results. False means that
// the textures did not fit even after shrinking or that the atlas could not be set up or written;
// rects is then left unwritten.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* rects,
                      int padding, int initFlags)
{
    // A side that is no power of two could never be reached by doubling: round it down to one.
    maxAtlasSize = FloorPowerOfTwo(std::max(maxAtlasSize, 8));
    std::vector<Placement> placements((size_t)count);
    AtlasCompression compression = AtlasCompression::kDXT1;
    bool anyMipMaps = false;
    bool anyWithoutMipMaps = false;
    for (int i = 0; i < count; ++i)
    {
        Texture2D& texture = *textures[i];
        int width = texture.GetDataWidth();
        int height = texture.GetDataHeight();
        // Each side is halved on its own, so 4096 x 512 under a limit of 1024 becomes 1024 x 512.
        // A shrunk texture has to be resampled, which rules out copying its compressed blocks.
        while (width > maxAtlasSize && width > 4)
        {
            width /= 2;
            compression = AtlasCompression::kNone;
        }
        while (height > maxAtlasSize && height > 4)
        {
            height /= 2;
            compression = AtlasCompression::kNone;
        }
        placements[i].width = width;
        placements[i].height = height;
        const TextureFormat format = texture.GetTextureFormat();
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            compression = AtlasCompression::kNone;
        else if (format == kTexFormatDXT5 && compression == AtlasCompression::kDXT1)
            compression = AtlasCompression::kDXT5;
        (texture.HasMipMap() ? anyMipMaps : anyWithoutMipMaps) = true;
    }
    // A compressed atlas takes its smaller levels from its sources, since RebuildMipMap refuses
    // compressed formats. If some sources lack them, the atlas has to be uncompressed.
    if (anyMipMaps && anyWithoutMipMaps)
        compression = AtlasCompression::kNone;

    std::vector<int> order((size_t)count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    auto area = [&](int i) { return (int64_t)placements[i].width * placements[i].height; };
    // Large textures go first, while big regions are still whole. The stable sort keeps equal
    // areas in input order, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area(a) > area(b); });

    int64_t totalArea = 0;
    for (int i = 0; i < count; ++i)
        totalArea += area(i);
    // The first guess is a near-square just big enough for the total area: three 256 x 256
    // textures cover 196608 pixels, the root is 443, and the atlas starts at 512 x 512. The cap of
    // 1 << 30 keeps the rounded result within int.
    int width = std::min<int64_t>(
        maxAtlasSize, NextPowerOfTwo((int)std::min<int64_t>((int64_t)std::sqrt((double)totalArea), 1 << 30)));
    int height = std::min<int64_t>(
        maxAtlasSize, NextPowerOfTwo((int)std::min<int64_t>(totalArea / std::max(width, 1), 1 << 30)));

    Node root;
    int shrinks = 0;
    // Each failed attempt changes one thing and starts over from an empty tree. From 512 x 512
    // with a limit of 1024, height doubles first, then width; once both sides are at the limit,
    // the textures shrink instead.
    for (;;)
    {
        root.Reset(Rectf(0.0f, 0.0f, (float)width, (float)height));
        bool placedAll = true;
        for (int index : order)
        {
            placements[index].node =
                root.Insert((float)placements[index].width, (float)placements[index].height, (float)padding,
                            compression != AtlasCompression::kNone);
            if (placements[index].node == nullptr)
            {
                placedAll = false;
                break;
            }
        }
        if (placedAll)
            break;
        if (width == maxAtlasSize)
        {
            if (height != width)
                height *= 2;
            else
            {
                // Textures shrink to three quarters per round, so 100 x 60 becomes 75 x 45. They
                // now need resampling, so compression and the alignment to four are given up.
                for (Placement& placement : placements)
                    if (placement.width > 4 && placement.height > 4)
                    {
                        placement.width = placement.width * 3 / 4;
                        placement.height = placement.height * 3 / 4;
                    }
                compression = AtlasCompression::kNone;
                ++shrinks;
            }
        }
        else if (height == maxAtlasSize || width < height)
            width *= 2;
        else
            height *= 2;
        if (shrinks >= kMaxShrinkRounds)
            return false;
    }

    const TextureFormat format = compression == AtlasCompression::kDXT1   ? kTexFormatDXT1
                                 : compression == AtlasCompression::kDXT5 ? kTexFormatDXT5
                                                                          : kTexFormatARGB32;
    // A single source with mip maps is enough to give the atlas a chain.
    if (!atlas->InitTexture(width, height, format, initFlags | (anyMipMaps ? Texture2D::kMipmapMask : 0), 1))
        return false;
    if (compression == AtlasCompression::kNone)
    {
        if (!FillUncompressed(*atlas, textures, order, placements))
            return false;
    }
    else
        FillCompressed(*atlas, textures, order, placements);

    // The rectangles cover the texture without its padding: 64 x 64 at (128, 0) in a 256 x 256
    // atlas gives x 0.5, y 0, width 0.25 and height 0.25.
    for (int i = 0; i < count; ++i)
    {
        const float x = placements[i].node->rect.x;
        const float y = placements[i].node->rect.y;
        const float w = (float)placements[i].width;
        const float h = (float)placements[i].height;
        rects[i] = Rectf(x / width, y / height, (x + w) / width - x / width, (y + h) / height - y / height);
    }
    return true;
}

// Textures A, B, A, null are packed as A and B with indices 0, 1, 0, -1: both entries of A share
// one rectangle, and the null entry gets a default one. If packing fails, the method returns
// before rects is written or the atlas is woken.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* rects,
                            int padding, bool updateAtlas, bool makeNoLongerReadable)
{
    maxAtlasSize = std::min(maxAtlasSize, gGraphicsCaps.maxTextureSize);
    std::vector<Texture2D*> distinct;
    std::vector<int> indices((size_t)std::max(count, 0), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a texture not seen before, found is the end, so the index is the slot that push_back
        // fills next.
        indices[i] = (int)(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> distinctRects(distinct.size());
        if (!PackTextureAtlas(atlas, maxAtlasSize, (int)distinct.size(), distinct.data(),
                              distinctRects.data(), padding, updateAtlas ? 0 : Texture2D::kNoDestroyMask))
            return false;
        for (int i = 0; i < count; ++i)
            rects[i] = indices[i] >= 0 ? distinctRects[indices[i]] : Rectf();
    }
    else
        for (int i = 0; i < count; ++i)
            rects[i] = Rectf();
    if (updateAtlas)
    {
        // An uncompressed atlas has only level 0 filled at this point, while a compressed one
        // received its smaller levels during the copy.
        if (!IsAnyCompressedTextureFormat(atlas->GetTextureFormat()))
            atlas->RebuildMipMap();
        // The flags are set before AwakeFromLoad so that it already runs with them, and after the
        // mip maps are rebuilt from the pixels. Without updateAtlas, makeNoLongerReadable has no
        // effect.
        if (makeNoLongerReadable)
        {
            atlas->SetIsReadable(false);
            atlas->SetIsUnreloadable(false);
        }
        atlas->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    return true;
}
