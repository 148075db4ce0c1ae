/*
 * Turns a triangle list into one triangle strip. Quelt::Adjacencies first links each pair of faces
 * that share an edge; Striper then grows strips along those links from untagged faces, the least
 * connected first, until every face is used, and joins the strips with degenerate triangles. Init
 * has to succeed before Compute. The result of Compute points into memory the Striper owns, so
 * Stripify copies it out before its local Striper goes away.
 */
#include "Runtime/Filters/Mesh/Stripifier.h"

#include "Runtime/Utilities/RadixSort.h"

#include <algorithm>
#include <cstring>

// ---- CustomArray --------------------------------------------------------------------------------------

CustomArray::CustomArray(uint32_t startSize)
{
    m_First = new CustomCell;
    m_First->bytes.resize(std::max<uint32_t>(startSize, 4));
    m_Current = m_First;
}

CustomArray::~CustomArray()
{
    for (CustomCell* cell = m_First; cell != nullptr;)
    {
        CustomCell* next = cell->next;
        delete cell;
        cell = next;
    }
}

// A value never straddles two cells: if it doesn't fit, the rest of the current cell stays unused
// and a cell of twice the size is chained on, so nothing already stored moves.
CustomArray& CustomArray::StoreU32(uint32_t value)
{
    if (m_Current->used + sizeof(value) > m_Current->bytes.size())
    {
        CustomCell* cell = new CustomCell;
        cell->bytes.resize(std::max<size_t>(m_Current->bytes.size() * 2, sizeof(value)));
        m_Current->next = cell;
        m_Current = cell;
    }
    std::memcpy(m_Current->bytes.data() + m_Current->used, &value, sizeof(value));
    m_Current->used += sizeof(value);
    return *this;
}

uint32_t CustomArray::GetOffset() const
{
    uint32_t total = 0;
    for (const CustomCell* cell = m_First; cell != nullptr; cell = cell->next)
        total += cell->used;
    return total;
}

// Joins the cells in order and leaves them as they are. With no destination the bytes land in
// m_Collapsed, and the returned pointer lasts until the next such call or the array's end; an
// empty array then gives null. A given destination must hold GetOffset() bytes.
void* CustomArray::Collapse(void* destination)
{
    const uint32_t total = GetOffset();
    if (destination == nullptr)
    {
        std::vector<uint8_t>().swap(m_Collapsed);
        if (total == 0)
            return nullptr;
        m_Collapsed.resize(total);
        destination = m_Collapsed.data();
    }
    uint8_t* write = static_cast<uint8_t*>(destination);
    for (const CustomCell* cell = m_First; cell != nullptr; cell = cell->next)
    {
        if (cell->used != 0)
            std::memcpy(write, cell->bytes.data(), cell->used);
        write += cell->used;
    }
    return destination;
}

// ---- the adjacency database -----------------------------------------------------------------------------

namespace Quelt
{
uint32_t AdjTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    const uint32_t* r = vertexReferences;
    if ((r[0] == a && r[1] == b) || (r[0] == b && r[1] == a))
        return r[2];
    if ((r[0] == a && r[2] == b) || (r[0] == b && r[2] == a))
        return r[1];
    if ((r[1] == a && r[2] == b) || (r[1] == b && r[2] == a))
        return r[0];
    return kNoNeighbour;
}

// Edge 0 joins references 0 and 1, edge 1 joins 0 and 2, edge 2 joins 1 and 2. These numbers index
// `links`, so changing them changes what UpdateLink and TrackStrip address.
uint8_t AdjTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    const uint32_t* r = vertexReferences;
    if ((r[0] == a && r[1] == b) || (r[0] == b && r[1] == a))
        return 0;
    if ((r[0] == a && r[2] == b) || (r[0] == b && r[2] == a))
        return 1;
    if ((r[1] == a && r[2] == b) || (r[1] == b && r[2] == a))
        return 2;
    return 0xFF;
}

bool Adjacencies::Init(uint32_t count, const uint32_t* indices32, const uint16_t* indices16)
{
    faceCount = count;
    m_AddedFaces = 0;
    m_EdgeCount = 0;
    faces.assign(count, AdjTriangle{});
    m_Edges.assign(static_cast<size_t>(count) * 3, EdgeRecord{});
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices16 != nullptr)
            AddTriangle(indices16[3 * i], indices16[3 * i + 1], indices16[3 * i + 2]);
        else
            AddTriangle(indices32[3 * i], indices32[3 * i + 1], indices32[3 * i + 2]);
    }
    const bool built = CreateDatabase();
    std::vector<EdgeRecord>().swap(m_Edges);
    return built;
}

void Adjacencies::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    AdjTriangle& face = faces[m_AddedFaces];
    face.vertexReferences[0] = a;
    face.vertexReferences[1] = b;
    face.vertexReferences[2] = c;
    face.links[0] = face.links[1] = face.links[2] = kNoNeighbour;
    AddEdge(a, b, m_AddedFaces);
    AddEdge(a, c, m_AddedFaces);
    AddEdge(b, c, m_AddedFaces);
    ++m_AddedFaces;
}

void Adjacencies::AddEdge(uint32_t a, uint32_t b, uint32_t face)
{
    // Ordering the two ends gives both faces the same key even if they run along the edge in
    // opposite directions: (1, 2) and (2, 1) both become (1, 2).
    m_Edges[m_EdgeCount++] = {std::min(a, b), std::max(a, b), face};
}

// A link holds the neighbour's face in its low 30 bits and the neighbour's edge number in the top
// 2: face 5 by its edge 2 gives 0x80000005. Face numbers must therefore stay below 2^30.
bool Adjacencies::UpdateLink(uint32_t firstFace, uint32_t secondFace, uint32_t a, uint32_t b)
{
    AdjTriangle& first = faces[firstFace];
    AdjTriangle& second = faces[secondFace];
    const uint8_t firstEdge = first.FindEdge(a, b);
    const uint8_t secondEdge = second.FindEdge(a, b);
    if (firstEdge == 0xFF || secondEdge == 0xFF)
        return false;
    first.links[firstEdge] = secondFace | (static_cast<uint32_t>(secondEdge) << 30);
    second.links[secondEdge] = firstFace | (static_cast<uint32_t>(firstEdge) << 30);
    return true;
}

// Sorts the edge records so that equal edges lie together, then walks the runs. A run of one is a
// border and keeps kNoNeighbour, a run of two is linked, and a third record fails the whole build,
// as a link has room for one neighbour.
bool Adjacencies::CreateDatabase()
{
    if (m_EdgeCount == 0)
        return true;
    std::vector<uint32_t> keys(m_EdgeCount);
    RadixSorter sorter;
    // Three stable passes: the final order is by larger reference, then smaller, then face.
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].face;
    sorter.Sort(keys.data(), m_EdgeCount, false);
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].smaller;
    sorter.Sort(keys.data(), m_EdgeCount, false);
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
        keys[i] = m_Edges[i].larger;
    sorter.Sort(keys.data(), m_EdgeCount, false);
    const uint32_t* order = sorter.GetRanks();

    uint32_t runFaces[3];
    uint32_t runLength = 0;
    uint32_t lastSmaller = m_Edges[order[0]].smaller;
    uint32_t lastLarger = m_Edges[order[0]].larger;
    for (uint32_t i = 0; i < m_EdgeCount; ++i)
    {
        const EdgeRecord& edge = m_Edges[order[i]];
        if (edge.smaller == lastSmaller && edge.larger == lastLarger)
        {
            if (runLength == 2)
                return false; // a third face on one edge
            runFaces[runLength++] = edge.face;
        }
        else
        {
            if (runLength == 2 && !UpdateLink(runFaces[0], runFaces[1], lastSmaller, lastLarger))
                return false;
            runLength = 0;
            runFaces[runLength++] = edge.face;
            lastSmaller = edge.smaller;
            lastLarger = edge.larger;
        }
    }
    // No later edge closes the last run, so it is linked here.
    return runLength != 2 || UpdateLink(runFaces[0], runFaces[1], lastSmaller, lastLarger);
}
} // namespace Quelt

// ---- Striper ---------------------------------------------------------------------------------------------

void Striper::FreeUsedRam()
{
    // Results handed out earlier point into these arrays and m_TotalLength, so they stop being
    // valid here.
    delete m_SingleStrip;
    delete m_StripRuns;
    delete m_StripLengths;
    delete m_Adjacencies;
    m_SingleStrip = m_StripRuns = m_StripLengths = nullptr;
    m_Adjacencies = nullptr;
    std::vector<uint8_t>().swap(m_Tags);
    m_TotalLength = 0;
}

// On failure m_Adjacencies stays null, which is what makes Compute refuse to run.
bool Striper::Init(const STRIPERCREATE& create)
{
    FreeUsedRam();
    if (create.faceCount == 0 || (create.indices32 == nullptr && create.indices16 == nullptr))
        return false;
    m_Adjacencies = new Quelt::Adjacencies;
    if (!m_Adjacencies->Init(create.faceCount, create.indices32, create.indices16))
    {
        delete m_Adjacencies;
        m_Adjacencies = nullptr;
        return false;
    }
    return true;
}

// Enters `face` over the edge oldest-middle, adds the opposite corner, leaves over middle-newest,
// and stops at a border or a tagged face. Faces (0, 1, 2) and (2, 1, 3) entered at 0, 1 give 0, 1,
// 2, 3. Returns the vertex count, always two more than the faces. The starting face's own tag
// isn't tested, which lets ComputeBestStrip walk from the seed twice.
uint32_t Striper::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip,
                             uint32_t* faces, uint8_t* tags) const
{
    const std::vector<Quelt::AdjTriangle>& all = m_Adjacencies->faces;
    uint32_t length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const Quelt::AdjTriangle& current = all[face];
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *faces++ = face;
        tags[face] = 1;
        const uint8_t edge = current.FindEdge(middle, newest);
        const uint32_t link = edge == 0xFF ? Quelt::kNoNeighbour : current.links[edge];
        if (link == Quelt::kNoNeighbour)
            break;
        face = link & 0x3FFFFFFFu;
        if (tags[face])
            break;
        oldest = middle;
        middle = newest;
    }
    return length;
}

// Tries the seed's three edges as starting directions and keeps the longest strip, the first on a
// tie. Each trial marks a fresh copy of m_Tags, so only the winner's faces are tagged for good.
uint32_t Striper::ComputeBestStrip(uint32_t face, BestStripCache& cache)
{
    const uint32_t faceCount = m_Adjacencies->faceCount;
    const uint32_t* refs = m_Adjacencies->faces[face].vertexReferences;
    const uint32_t starts[3][2] = {{refs[0], refs[1]}, {refs[2], refs[0]}, {refs[1], refs[2]}};
    uint32_t lengths[3];
    uint32_t firstLengths[3];
    for (int j = 0; j < 3; ++j)
    {
        std::vector<uint32_t>& strip = cache.strips[j];
        std::vector<uint32_t>& faces = cache.faces[j];
        strip.assign(faceCount + 5, 0xFFFFFFFFu);
        faces.assign(faceCount + 2, 0xFFFFFFFFu);
        cache.tags = m_Tags;

        const uint32_t first =
            TrackStrip(face, starts[j][0], starts[j][1], strip.data(), faces.data(), cache.tags.data());
        // Reversing puts the seed's three vertices last, and the second walk begins by writing the
        // same three again. That overlap is the 3 taken off below: 4 vertices one way and 5 the
        // other make 6, that is 2 + 3 - 1 = 4 faces.
        std::reverse(strip.begin(), strip.begin() + first);
        std::reverse(faces.begin(), faces.begin() + (first - 2));
        // Grow the other way from the seed, over the reversed start.
        const uint32_t extra = TrackStrip(face, strip[first - 3], strip[first - 2], strip.data() + first - 3,
                                          faces.data() + first - 3, cache.tags.data());
        lengths[j] = first + extra - 3;
        firstLengths[j] = first;
    }

    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (lengths[j] > lengths[best])
            best = j;
    uint32_t length = lengths[best];
    const uint32_t faceTotal = length - 2;
    std::vector<uint32_t>& strip = cache.strips[best];
    for (uint32_t i = 0; i < faceTotal; ++i)
        m_Tags[cache.faces[best][i]] = 1;

    // An odd first run started the strip on the seed's back: turn it round.
    if (firstLengths[best] & 1)
    {
        // Swapping these two flips a lone triangle, or both of a pair, since a pair shares exactly
        // this edge.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip.begin(), strip.begin() + length);
            // After the reversal the seed's triangle sits at position length - first. If that is
            // odd its winding is still wrong, and doubling the first vertex shifts everything by
            // one: a first run of 5 in a length of 6 becomes 7.
            if ((length - firstLengths[best]) & 1)
            {
                for (uint32_t i = length; i > 0; --i)
                    strip[i] = strip[i - 1];
                ++length;
            }
        }
    }
    for (uint32_t i = 0; i < length; ++i)
        m_StripRuns->StoreU32(strip[i]);
    m_StripLengths->StoreU32(length);
    // Counted before a vertex could be doubled, so Compute's tally of finished faces stays exact.
    return faceTotal;
}

bool Striper::Compute(STRIPERRESULT& result)
{
    if (m_Adjacencies == nullptr)
        return false;
    const uint32_t faceCount = m_Adjacencies->faceCount;
    delete m_StripLengths;
    delete m_StripRuns;
    m_StripLengths = new CustomArray(4096);
    m_StripRuns = new CustomArray(4096);
    m_Tags.assign(faceCount, 0);

    std::vector<uint32_t> connectivity(faceCount);
    for (uint32_t i = 0; i < faceCount; ++i)
    {
        const Quelt::AdjTriangle& face = m_Adjacencies->faces[i];
        connectivity[i] = (face.links[0] != Quelt::kNoNeighbour) + (face.links[1] != Quelt::kNoNeighbour) +
                          (face.links[2] != Quelt::kNoNeighbour);
    }
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(connectivity.data(), faceCount, false).GetRanks();

    BestStripCache cache;
    uint32_t done = 0;
    uint32_t stripCount = 0;
    for (uint32_t i = 0; i < faceCount && done < faceCount; ++i)
    {
        const uint32_t face = order[i];
        if (m_Tags[face])
            continue;
        done += ComputeBestStrip(face, cache);
        ++stripCount;
    }

    result.stripCount = stripCount;
    result.stripLengths = static_cast<const uint32_t*>(m_StripLengths->Collapse());
    result.stripIndices = static_cast<const uint32_t*>(m_StripRuns->Collapse());
    ConnectAllStrips(result);
    return true;
}

void Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    delete m_SingleStrip;
    m_SingleStrip = new CustomArray(4096);
    m_TotalLength = 0;
    const uint32_t* refs = result.stripIndices;
    uint32_t lastWritten = 0;
    for (uint32_t k = 0; k < result.stripCount; ++k)
    {
        uint32_t length = result.stripLengths[k];
        const uint32_t* run = refs;
        refs += length;
        if (k != 0)
        {
            // Repeating the last and the next vertex adds only triangles without area. Strips 0,
            // 1, 2 and 5, 6, 7 become 0, 1, 2, 2, 5, 5, 5, 6, 7: the length is 5 after this line,
            // so one more 5 moves the second strip to position 6.
            m_SingleStrip->StoreU32(lastWritten).StoreU32(run[0]);
            m_TotalLength += 2;
            // Keep the next strip at an even position so that its winding stays.
            if (m_TotalLength & 1)
            {
                if (run[0] != run[1])
                {
                    m_SingleStrip->StoreU32(run[0]);
                    ++m_TotalLength;
                }
                else
                {
                    // The strip already begins with a doubled vertex, so dropping one copy
                    // corrects the parity as well as adding one would, and is shorter.
                    ++run;
                    --length;
                }
            }
        }
        for (uint32_t i = 0; i < length; ++i)
            m_SingleStrip->StoreU32(run[i]);
        if (length != 0)
            lastWritten = run[length - 1];
        m_TotalLength += length;
    }
    result.stripCount = 1;
    result.stripIndices = static_cast<const uint32_t*>(m_SingleStrip->Collapse());
    // The length is handed out as a pointer to a member, so it lives only as long as the Striper
    // and changes with the next Compute.
    result.stripLengths = &m_TotalLength;
}

// Leaves `strip` untouched on failure, such as fewer than 3 indices or an edge that occurs more
// than twice. Indices beyond the last whole triangle are ignored: 8 give 2 faces. Two separate
// triangles yield 9 indices instead of 6, so a strip isn't always shorter than its list.
bool Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& strip)
{
    if (triangles == nullptr || indexCount < 3)
        return false;
    STRIPERCREATE create;
    create.faceCount = static_cast<uint32_t>(indexCount / 3);
    create.indices32 = triangles;
    Striper striper;
    if (!striper.Init(create))
        return false;
    STRIPERRESULT result;
    if (!striper.Compute(result))
        return false;
    const uint32_t length = *result.stripLengths;
    std::vector<uint32_t>(result.stripIndices, result.stripIndices + length).swap(strip);
    return true;
}
