// Loading a static model: the file is read whole and parsed (RenderVertexModelFile.cpp); only a file that
// parses completely builds anything: the shader masters of its materials, the render mesh with one sub-mesh
// per material, the tags, the pieces and the box.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Log.h"
#include "materials/Shader.h"
#include "models/RenderVertexModel.h"
#include "models/RenderVertexModelFile.h"
#include "render/Renderer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

namespace
{
// Takes just the first three bytes, so a four-byte colour such as m_diffuse can be passed too; its
// alpha is set separately.
RGBCOLOR Rgb(const uint8_t* c)
{
    return RGBCOLOR(c[0], c[1], c[2]);
}

// The shader master of that name, made when missing; `made` says which.
SHADERMASTER* FindOrMakeShader(const std::string& name, bool* made)
{
    *made = false;
    // Without a shader manager the result is null and `made` stays false.
    if (!g_SHADERManager)
        return nullptr;
    // A master found by name is handed back as it stands, so materials that use the same name
    // share one master.
    if (auto* shader = static_cast<SHADERMASTER*>(g_SHADERManager->GetMaster(name.c_str())))
        return shader;
    *made = true;
    auto* shader = static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name.c_str()));
    // AddMaster can give null, and `made` is already true by then, so callers must test the
    // pointer before they look at `made`.
    if (shader)
        shader->SetName(name.c_str());
    return shader;
}
} // namespace

// Fills m_materialShaders with one id per material, in file order. LoadPortable and LoadWiiRvm
// call it first because they look up each sub-mesh's shader by material number, and the first
// entry becomes the default shader.
void RenderVertexModelMASTER::ApplyMaterials(const RVMFILE& file, const char* folder, const char* materialPrefix)
{
    // Each slot starts as NOTVALID, so a material whose shader cannot be found or made keeps its
    // place and the later entries still line up with their materials.
    m_materialShaders.assign(file.m_materials.size(), SAFEID::NOTVALID);
    for (size_t i = 0; i < file.m_materials.size(); ++i)
    {
        const RVMMATERIALRECORD& material = file.m_materials[i];
        bool made = false;
        // Name-only materials carry no settings. The name is looked up as written, without the
        // model's prefix, so it can refer to a master that other models use.
        if (!file.m_fullMaterials)
        {
            if (file.IsWiiNative())
            {
                // The console-native layout takes the named master or "default".
                RESOURCEMASTER* shader = g_SHADERManager ? g_SHADERManager->GetMaster(material.m_name.c_str())
                                                         : nullptr;
                // Nothing is created on this path. If "default" is missing as well, the slot stays
                // NOTVALID.
                if (!shader && g_SHADERManager)
                    shader = g_SHADERManager->GetMaster("default");
                if (shader)
                    m_materialShaders[i] = shader->GetIndexId();
                continue;
            }
            SHADERMASTER* shader = FindOrMakeShader(material.m_name, &made);
            if (!shader)
                continue;
            // Only a master created just now gets these basic settings; one that already existed
            // keeps its own. Lighting follows the file's format, since it needs normals.
            if (made)
            {
                shader->SetType(1);
                shader->SetLighting(HasNormal(file.m_fileFormat));
                shader->SetCulling(2);
            }
            m_materialShaders[i] = shader->GetIndexId();
            continue;
        }
        // A full material is named after its model: material "wood" of "props/box.rvm" becomes
        // "rvm/props/box/wood". Equal material names in different models therefore do not collide.
        SHADERMASTER* shader = FindOrMakeShader(std::string(materialPrefix) + "/" + material.m_name, &made);
        if (!shader)
            continue;
        m_materialShaders[i] = shader->GetIndexId();
        // The settings below are written whether the master is new or was found, so loading the
        // model again puts the file's values back over any changes made since.
        shader->SetBlend(material.m_blend);
        shader->SetLayers(material.m_layers);
        shader->SetLighting(material.m_lighting);
        shader->SetCulling(material.m_culling);
        shader->SetDiffuseColor(Rgb(material.m_diffuse));
        shader->SetDiffuseAlpha(material.m_diffuse[3]);
        shader->SetAmbientColor(Rgb(material.m_ambient));
        shader->SetSpecularColor(Rgb(material.m_specular));
        shader->SetEmissiveColor(Rgb(material.m_emissive));
        shader->SetSpecularPowerValue(material.m_specularPower);
        shader->SetZWrite(material.m_zWrite);
        shader->SetZTest(material.m_zTest);
        for (size_t l = 0; l < material.m_layerRecords.size(); ++l)
        {
            const RVMLAYERRECORD& layer = material.m_layerRecords[l];
            shader->SetLayersSource(l, 0);
            // Texture names in the file are relative to the model's own folder. `folder` already
            // ends in a slash, or is empty for a model at the top level, so plain joining is
            // enough.
            shader->SetLayersDiffuseName(l, (std::string(folder) + layer.m_diffuseName).c_str());
            // An opacity name of no or one character counts as no opacity map, and the layer's
            // opacity name is left alone.
            if (layer.m_opacityName.size() > 1)
                shader->SetLayersOpacityName(l, (std::string(folder) + layer.m_opacityName).c_str());
            shader->SetAllowResize(l, layer.m_allowResize);
            shader->SetAllowCompress(l, layer.m_allowCompress);
            shader->SetLayersMipmaps(l, layer.m_mipmaps ? 1 : 0);
            shader->SetLayersBlend(l, layer.m_blend);
            shader->SetLayersUVChannel(l, static_cast<int>(layer.m_uvChannel));
            shader->SetLayersUVEffect(l, layer.m_uvEffect);
            shader->SetShifterScale(l, layer.m_shifterScale);
            shader->SetShifterSpeed(l, layer.m_shifterSpeed);
        }
    }
}

// Derives the names from fileName, reads and parses the file, then hands the result to LoadWiiRvm
// or LoadPortable. Every failure up to that handover returns false before any shader or mesh has
// been touched.
bool RenderVertexModelMASTER::LoadModel(const char* fileName)
{
    if (!fileName || std::strlen(fileName) < 3)
    {
        LOG::e("%s> Name too small!", "LoadModel");
        return false;
    }
    // A model that already has its mesh is refused, because the load below would replace the
    // pointer to it.
    if (m_renderMesh)
    {
        LOG::e("RenderVertexModel already loaded: %s", GetName().S());
        return false;
    }
    std::string path = std::string("data/art/") + fileName;
    // Only the last letter of the extension changes: "props/box.rvm" is read from
    // "data/art/props/box.rvw".
    path.back() = 'w';
    // The folder and the prefix come from the name as given, not from `path`. For "props/box.rvm"
    // they are "props/" and "rvm/props/box".
    std::string folder(fileName);
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    std::string prefix = std::string("rvm/") + fileName;
    const size_t dot = prefix.find_last_of('.');
    if (dot != std::string::npos)
        prefix.resize(dot);

    // The loader is created only when the file exists. In the other cases it is null, and the
    // delete in the failure branch does nothing.
    FILELOADER* loader = g_fileSystem && g_fileSystem->Exists(path.c_str()) ? FILELOADERCreator() : nullptr;
    if (!loader || !loader->Open(path.c_str(), false))
    {
        LOG::e("RenderVertexModelMASTER::LoadModel - Could not load:%s", fileName);
        delete loader;
        return false;
    }
    const uint32_t size = loader->GetFileSize();
    // An empty file gives a null pointer, which is passed on with size 0, so the parser reports it
    // and no separate check is needed here.
    const char* bytes = size > 0 ? loader->GetFileInBuffer() : nullptr;
    RVMFILE file;
    const char* reason = "";
    RVMPARSERESULT parsed =
        ParseRvmFile(reinterpret_cast<const uint8_t*>(bytes), bytes ? size : 0, file, &reason);
    // The RVMFILE holds its own vectors and strings, so the loader can go before the result is
    // examined, and none of the returns below has to free it.
    delete loader;
    switch (parsed)
    {
    case RVMPARSE_NOVERSION:
        LOG::e("Could not load render vertex model version");
        return false;
    case RVMPARSE_STRIPS:
        LOG::e("Triangle strips is not supported on render and index buffers, is you really need it please "
               "implement it.");
        return false;
    case RVMPARSE_DAMAGED:
        LOG::e("%s> %s is damaged (%s): nothing loaded", "LoadModel", fileName, reason);
        return false;
    case RVMPARSE_OK:
        break;
    }
    if (file.IsWiiNative())
    {
        for (size_t i = 0; i < file.m_materials.size() && (file.m_header.m_flags & RVM::FLAG_NAMELENGTH); ++i)
            LOG::l("ShaderName[%d]=%s", static_cast<int>(i), file.m_materials[i].m_name.c_str());
        return LoadWiiRvm(file, folder.c_str(), prefix.c_str());
    }
    return LoadPortable(file, fileName, folder.c_str(), prefix.c_str());
}

// Builds the model from the portable layout. Shaders come first because the sub-meshes store their
// ids, and the vertex and face buffers are filled last, once tangents are final. A failure at that
// last step releases everything through FreeModel.
bool RenderVertexModelMASTER::LoadPortable(const RVMFILE& file, const char* fileName, const char* folder,
                                           const char* materialPrefix)
{
    const RVMHeader& header = file.m_header;
    const int vertexCount = header.m_vertexCount;
    const int faceCount = header.m_faceCount;
    ApplyMaterials(file, folder, materialPrefix);

    RenderMesh* mesh = new RenderMesh();
    // The mesh belongs to this function until Create succeeds. Only then does m_renderMesh take it
    // over, so a failed Create needs just a delete.
    if (!mesh->Create(file.m_meshFormat, vertexCount, faceCount, true))
    {
        delete mesh;
        return false;
    }
    mesh->m_strips = false;
    m_renderMesh = mesh;

    // Tangents of a widened format, from the faces.
    std::vector<uint8_t> vertices = file.m_vertices;
    // The two formats differ only when the parser widened the file's format to make room for
    // tangents. They are worked out in the local copy, since `file` is const, and that copy is
    // what goes into the vertex buffer.
    if (file.m_meshFormat != file.m_fileFormat)
    {
        switch (file.m_meshFormat)
        {
        case RVFLighted3DTG:
            CalculateTangentsRVLighted3DTG(reinterpret_cast<RVLighted3DTG*>(vertices.data()), file.m_faces.data(),
                                           vertexCount, faceCount);
            break;
        case RVFColorLighted3DTG:
            CalculateTangentsRVColorLighted3DTG(reinterpret_cast<RVColorLighted3DTG*>(vertices.data()),
                                                file.m_faces.data(), vertexCount, faceCount);
            break;
        case RVFLightMapNormalColorTG:
            CalculateTangentsRVLightMapNormalColorTG(reinterpret_cast<RVLightMapNormalColorTG*>(vertices.data()),
                                                     file.m_faces.data(), vertexCount, faceCount);
            break;
        default:
            break;
        }
    }

    for (int i = 0; i < header.m_materialCount; ++i)
    {
        const int first = file.m_rangeFirst[static_cast<size_t>(i)];
        int last = file.m_rangeLast[static_cast<size_t>(i)];
        // With 100 faces the valid numbers are 0 to 99. A last face of 101 or more leaves the
        // material without a sub-mesh, while exactly 100 is logged and taken as 99.
        if (last > faceCount)
            continue;
        if (last == faceCount)
        {
            // A last face one past the end: the range ends at the last face.
            LOG::e("%s> %s read invalid face count. ShaderCount:%d Part:%d from:%u To:%u Total FaceCount:%d",
                   "LoadModel", fileName, header.m_materialCount, i, static_cast<unsigned int>(first),
                   static_cast<unsigned int>(last), faceCount);
            last = faceCount - 1;
        }
        // Both ends of the range are inclusive, hence the + 1: faces 10 to 19 make 10 faces.
        // Materials beyond the m_priority array use their own number as priority.
        m_renderMesh->AddSubMesh(m_materialShaders[static_cast<size_t>(i)], 0, vertexCount, first,
                                 last - first + 1, i < PRIORITIES ? m_priority[i] : i, 0);
    }

    m_tags.assign(file.m_tags.size(), RVMTag());
    for (size_t t = 0; t < file.m_tags.size(); ++t)
    {
        const RVMTAGRECORD& record = file.m_tags[t];
        RVMTag& tag = m_tags[t];
        // Longer names are cut to fit. The last byte of the array is never written here and keeps
        // the value RVMTag() gave it.
        std::strncpy(tag.m_name, record.m_name.c_str(), sizeof(tag.m_name) - 1);
        tag.m_position = record.m_position;
        MATRIX4 m = MATRIX4::IDENTITY;
        // The nine floats are stored row by row, so row 1, column 2 is element 5. The rest of the
        // matrix stays identity.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m_e[r][c] = record.m_matrix[r * 3 + c];
        // The scale has to be read before ResetScale removes it. The rotation matrix and the
        // quaternion are then both taken from the matrix without scale.
        m.GetScaleFromMatrix(tag.m_scale.x, tag.m_scale.y, tag.m_scale.z);
        m.ResetScale();
        tag.m_rotation = m;
        tag.m_angle = QUATERNION(m);
    }
    m_defaultShader = m_materialShaders.empty() ? SAFEID::NOTVALID : m_materialShaders[0];

    // Pieces stored in the file take precedence. They are generated from the mesh only when the
    // file has none and the model asks for it.
    if (header.m_flags & RVM::FLAG_PIECES)
        LoadPieces(file);
    else if (GetGenerateDescructibleInfo())
    {
        // GenerateDestructible gets a copy of the faces, so the parsed ones used for the display
        // list further down stay as they were read.
        std::vector<RenderFace> faces = file.m_faces;
        GenerateDestructible(vertices.data(), faces.data());
    }
    SetBoxFromFile(file);

    // The buffers: the vertices, the display list of the faces, the GX arrays of the format.
    void* locked = m_renderMesh->LockVertexBuffer(0, vertexCount, false);
    RenderFaceBuffer* faces = g_renderer->GetFaceBuffer(m_renderMesh->m_faceBuffer);
    // Both buffers must be locked before either is written, so a mesh is never left with vertices
    // but no faces.
    if (!locked || !faces || !faces->Lock(0, static_cast<unsigned int>(faceCount), false))
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "LoadModel", fileName);
        FreeModel();
        return false;
    }
    std::memcpy(locked, vertices.data(), vertices.size());
    m_renderMesh->UnLockVertexBuffer();
    // The display list is built from the parsed faces, and this has to happen while the face
    // buffer is locked.
    faces->GenerateWIIData(file.m_faces.data());
    faces->Unlock();
    if (RenderVertexBuffer* buffer = g_renderer->GetVertexBuffer(m_renderMesh->m_vertexBuffer))
        buffer->SetAttributeDateFromVformat();
    return true;
}

// Chooses the model's box. Unless the mode is BBOXUPDATEMODE_DETECTINGAME, the box already set on
// the model is stored again and the file's is ignored. Otherwise it comes from the positions for
// the native layout, from the header when FLAG_HEADERBOX is set, and from the vertices in the
// remaining case.
void RenderVertexModelMASTER::SetBoxFromFile(const RVMFILE& file)
{
    if (GetBoundingBoxMode() != BBOXUPDATEMODE_DETECTINGAME)
    {
        StoreBoundingBox(GetBoundingBoxMin(), GetBoundingBoxMax());
        return;
    }
    VECTOR3 low(file.m_header.m_boxMin[0], file.m_header.m_boxMin[1], file.m_header.m_boxMin[2]);
    VECTOR3 high(file.m_header.m_boxMax[0], file.m_header.m_boxMax[1], file.m_header.m_boxMax[2]);
    if (file.IsWiiNative())
    {
        // The native layout's header box is not kept by its writers: the box of the position array.
        const RVMWIIDATA& wii = file.m_wii;
        const size_t count = wii.m_counts[0];
        // m_offsets has entries only for arrays that are present, and positions come first, so
        // entry 0 is theirs whenever their count is not zero.
        const size_t at = count > 0 && !wii.m_offsets.empty() ? wii.m_offsets[0] : 0;
        // A position is three floats, 12 bytes, so 100 positions at offset 64 need 1264 bytes. If
        // there are none, or they would run past the data, the current box is kept.
        if (count == 0 || at + count * 12 > wii.m_vertexData.size())
        {
            StoreBoundingBox(GetBoundingBoxMin(), GetBoundingBoxMax());
            return;
        }
        float p[3];
        for (size_t v = 0; v < count; ++v)
        {
            // Copied out rather than read through a float pointer, because the array is plain
            // bytes and its offset need not be aligned for floats.
            std::memcpy(p, wii.m_vertexData.data() + at + v * 12, sizeof p);
            const VECTOR3 position(p[0], p[1], p[2]);
            // The first position replaces both corners, so the header's values have no influence
            // on the result.
            if (v == 0)
                low = high = position;
            low.Set(std::min(low.x, position.x), std::min(low.y, position.y), std::min(low.z, position.z));
            high.Set(std::max(high.x, position.x), std::max(high.y, position.y),
                     std::max(high.z, position.z));
        }
    }
    else if ((file.m_header.m_flags & RVM::FLAG_HEADERBOX) == 0)
    {
        BOUNDINGBOX box;
        GetBoundingBoxFromVertexPool(file.m_vertices.data(), file.m_meshFormat, file.m_header.m_vertexCount,
                                     &box);
        // The axis-aligned corners are read just below, so they are brought up to date first.
        box.UpdateAABB();
        low = box.GetMinCoordsAABB();
        high = box.GetMaxCoordsAABB();
    }
    StoreBoundingBox(low, high);
}

// Builds the pieces and their own face and vertex buffers, apart from the main mesh. It returns
// nothing: if a buffer cannot be made, LoadPortable carries on with the rest of the model.
void RenderVertexModelMASTER::LoadPieces(const RVMFILE& file)
{
    m_pieces.assign(file.m_pieces.size(), RVMBoneInfo());
    for (size_t p = 0; p < file.m_pieces.size(); ++p)
    {
        m_pieces[p].m_matrix = file.m_pieces[p].m_matrix;
        // The inverse is worked out once here and kept beside the matrix.
        m_pieces[p].m_inverse = file.m_pieces[p].m_matrix.GetInverse();
        m_pieces[p].m_centre = file.m_pieces[p].m_centre;
        m_pieces[p].m_extents = file.m_pieces[p].m_extents;
    }
    const uint32_t pieceFaces = static_cast<uint32_t>(file.m_pieceFaces.size());
    m_pieceFaceCount = static_cast<int>(pieceFaces);
    RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(m_pieceFaceBuffer);
    if (faces)
    {
        faces->m_format = RVFColorLighted3DTGSkin;
        if (faces->SetSize(pieceFaces, true) && faces->Lock(0, pieceFaces, false))
        {
            faces->GenerateWIIData(file.m_pieceFaces.data());
            faces->Unlock();
        }
    }
    RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(RVFColorLighted3DTGSkin, m_pieceVertexBuffer);
    // Each face gets three vertices of its own, because a model vertex used by several pieces
    // needs a different binding in each. MAX_PIECE_FACES is 21845, so the count stays within 65535
    // and fits the 16-bit corner numbers.
    if (!vertices || !vertices->SetSize(3 * pieceFaces, true))
        return;
    auto* slots = static_cast<RVColorLighted3DTGSkin*>(vertices->Lock(0, 3 * pieceFaces, false));
    if (!slots)
        return;
    const uint32_t meshStride = GetVertexStride(file.m_meshFormat);
    // k runs over all corners, three to a face: k = 7 is corner 1 of face 2. The face's index, not
    // k itself, says which slot the corner fills.
    for (uint32_t k = 0; k < 3 * pieceFaces; ++k)
    {
        const RVMCORNERRECORD& corner = file.m_corners[k];
        // Negative values stand for extra vertices and still carry the piece: -1 means piece 0 and
        // -4 means piece 3. Counting from -1 is what lets piece 0 have an extra vertex.
        const int piece = corner.m_piece >= 0 ? corner.m_piece : -1 - corner.m_piece;
        RVColorLighted3DTGSkin& slot = slots[file.m_pieceFaces[k / 3].m_index[k % 3]];
        // A model vertex is converted from the mesh format to the skinned one. An extra vertex
        // already has that format and is copied whole.
        if (corner.m_piece >= 0)
            CopyVertex(RVFColorLighted3DTGSkin, file.m_meshFormat, &slot,
                       file.m_vertices.data() + static_cast<size_t>(corner.m_vertex) * meshStride);
        else
            slot = file.m_extraVertices[corner.m_vertex];
        // This must follow the copy, which may have brought skin values along. Clearing all eight
        // and setting two ties the corner to one piece with full weight.
        for (int w = 0; w < 8; ++w)
            slot.m_skin[w] = 0.0f;
        slot.m_skin[0] = 1.0f;
        slot.m_skin[4] = static_cast<float>(piece);
    }
    vertices->SetAttributeDateFromVformat();
    vertices->Unlock();
}

// Builds the model from the native layout, whose vertex arrays and display lists are copied as
// stored instead of being generated from faces. Shadow lists come from the file or are cut down
// from the main lists. Each sub-mesh is a byte range in both list buffers.
bool RenderVertexModelMASTER::LoadWiiRvm(const RVMFILE& file, const char* folder, const char* materialPrefix)
{
    const RVMWIIDATA& wii = file.m_wii;
    const RVMHeader& header = file.m_header;
    ApplyMaterials(file, folder, materialPrefix);
    RenderMesh* mesh = new RenderMesh();
    if (!mesh->Create(static_cast<RVFormat>(header.m_vertexFormat), header.m_vertexCount, header.m_faceCount,
                      true))
    {
        delete mesh;
        return false;
    }
    m_renderMesh = mesh;

    static const GXAttr attributes[RVM::WII_ARRAYS] = {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1};
    RenderVertexBuffer* vertices = g_renderer->GetVertexBuffer(mesh->m_vertexBuffer);
    // The buffer takes its size from the file's arrays rather than from a vertex format, so both
    // fields are set before the Lock below.
    vertices->m_customLayout = true;
    vertices->m_customByteSize = static_cast<unsigned int>(wii.m_vertexData.size());
    // `a` counts all five arrays, `o` only those present. If the file has no colours, UV 0 is
    // array 3 but uses offset 2.
    for (int a = 0, o = 0; a < RVM::WII_ARRAYS; ++a)
    {
        if (wii.m_counts[a] == 0)
            continue;
        GXAttr attribute = attributes[a];
        // With WII_NBT set, the second array holds normal, binormal and tangent together, which GX
        // knows as a separate attribute.
        if (a == 1 && (wii.m_attributeFlags & RVM::WII_NBT))
            attribute = GX_VA_NBT;
        vertices->SetAttributeData(attribute, wii.m_offsets[static_cast<size_t>(o++)], wii.ElementSize(a),
                                   wii.IndexSize(a) == 1 ? GX_INDEX8 : GX_INDEX16, 3);
    }
    void* block = vertices->Lock(0, 0, false);
    if (!block)
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "LoadWiiRvm", GetName().S());
        FreeModel();
        return false;
    }
    std::memcpy(block, wii.m_vertexData.data(), wii.m_vertexData.size());
    vertices->Unlock();
    m_wiiPositionCount = wii.m_counts[0];
    m_wiiUVCount = wii.m_counts[3];

    // The shadow lists: stored, or made of the position indices of the main lists' draw commands (a list may
    // hold several). A made list's slot is at least the size the list's length gives, rounded up to 32.
    const int materials = header.m_materialCount;
    const uint32_t vertexSize = wii.IndexedVertexSize();
    const uint32_t positionSize = wii.IndexSize(0);
    std::vector<uint32_t> shadowSizes(static_cast<size_t>(materials));
    // Stays empty when the file brings its own shadow lists; the copying at the end then takes
    // those instead.
    std::vector<std::vector<uint8_t>> madeShadows(
        wii.m_shadowListSizes.empty() ? static_cast<size_t>(materials) : 0);
    uint32_t shadowTotal = 0;
    // `from` is the start of material i's list within m_lists, where the lists lie one after
    // another. It moves on only when shadow lists are being made.
    for (int i = 0, from = 0; i < materials; ++i)
    {
        const size_t m = static_cast<size_t>(i);
        uint32_t size = 0;
        if (wii.m_shadowListSizes.empty())
        {
            const uint32_t listSize = wii.m_listSizes[m];
            madeShadows[m] = wii.PositionOnlyList(wii.m_lists.data() + from, listSize);
            from += static_cast<int>(listSize);
            const uint32_t made = static_cast<uint32_t>(madeShadows[m].size());
            // For a 203-byte list with 5-byte vertices and 2-byte position indices: 200 / 5 * 2 +
            // 3 = 83, rounded up to 96. The length counts one 3-byte command header, so a list
            // with several draw commands can need more, and the made size is used when it is
            // larger.
            size = (std::max((listSize - 3) / vertexSize * positionSize + 3, made) + 31) / 32 * 32;
        }
        else
            size = wii.m_shadowListSizes[m];
        shadowSizes[m] = size;
        shadowTotal += size;
    }
    g_renderer->CreateFaceBuffer(mesh->m_shadowFaceBuffer);

    uint32_t offset = 0, shadowOffset = 0;
    for (int i = 0; i < materials; ++i)
    {
        const uint32_t size = wii.m_listSizes[static_cast<size_t>(i)];
        // The face range 0, 1 does not describe the list; what the sub-mesh covers is given in
        // bytes by SetRange and SetShadowRange below.
        const int id = mesh->AddSubMesh(m_materialShaders[static_cast<size_t>(i)], 0, header.m_vertexCount, 0, 1,
                                        i < PRIORITIES ? m_priority[i] : i, static_cast<int>(offset));
        RenderSubMesh* subMesh = mesh->GetSubMesh(id);
        subMesh->SetRange(offset, size);
        subMesh->SetShadowRange(shadowOffset, shadowSizes[static_cast<size_t>(i)]);
        // Offsets are running sums of the sizes, so the lists must be copied in material order
        // without gaps, as m_lists holds them.
        offset += size;
        shadowOffset += shadowSizes[static_cast<size_t>(i)];
    }

    RenderFaceBuffer* lists = g_renderer->GetFaceBuffer(mesh->m_faceBuffer);
    lists->m_customDisplayList = true;
    lists->m_customByteSize = static_cast<unsigned int>(wii.m_lists.size());
    void* bytes = lists->Lock(0, 0, false);
    if (!bytes)
    {
        LOG::e("%s> %s: could not fill the mesh buffers", "LoadWiiRvm", GetName().S());
        FreeModel();
        return false;
    }
    // The buffer may be larger than the lists. Zero is the GX no-op command, so clearing it all
    // first leaves harmless padding after them.
    std::memset(bytes, 0, lists->m_displayListSize);
    std::memcpy(bytes, wii.m_lists.data(), wii.m_lists.size());
    lists->Unlock();

    RenderFaceBuffer* shadows = g_renderer->GetFaceBuffer(mesh->m_shadowFaceBuffer);
    // Shadow lists are optional: without a buffer or any bytes for them the model still loads.
    if (shadows && shadowTotal > 0)
    {
        // The custom size is set before SetSize and Lock, so that both work from the byte total
        // and not from a face count.
        shadows->m_customDisplayList = true;
        shadows->m_customByteSize = shadowTotal;
        shadows->m_format = RVFPos;
        auto* shadowBytes = shadows->SetSize(0, true) ? static_cast<uint8_t*>(shadows->Lock(0, 0, false)) : nullptr;
        if (shadowBytes)
        {
            std::memset(shadowBytes, 0, shadows->m_displayListSize);
            if (!wii.m_shadowLists.empty())
                std::memcpy(shadowBytes, wii.m_shadowLists.data(), wii.m_shadowLists.size());
            else
            {
                uint32_t to = 0;
                for (int i = 0; i < materials; ++i)
                {
                    const std::vector<uint8_t>& made = madeShadows[static_cast<size_t>(i)];
                    if (!made.empty())
                        std::memcpy(shadowBytes + to, made.data(), made.size());
                    // Moves on by the slot size, not by the bytes copied, to match the offsets
                    // given to SetShadowRange. An 83-byte list in a 96-byte slot is followed by 13
                    // zero bytes.
                    to += shadowSizes[static_cast<size_t>(i)];
                }
            }
            shadows->Unlock();
        }
    }
    m_defaultShader = m_materialShaders.empty() ? SAFEID::NOTVALID : m_materialShaders[0];
    // The box is read from the parsed position array, so it does not depend on the buffers filled
    // above.
    SetBoxFromFile(file);
    return true;
}
