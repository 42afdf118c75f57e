// A shader of one diffuse layer whose texture is a square of one colour made in code, for the benches that
// draw textured quads. The image and the texture are added to the caller's lists: the caller gives the texture
// back before the resources go and deletes the image after the renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"

inline void AddSolidTexturedShader(const char* name, uint32_t rgb, int size, std::vector<IMAGELOADER*>* images,
                                   std::vector<TEXTUREMASTER*>* textures)
{
    IMAGELOADER* image = new IMAGELOADER();
    images->push_back(image);
    image->Allocate(size, size, IMAGELOADER::FORMAT_A8R8G8B8);
    uint8_t* pixel = image->GetPixels();
    for (int i = 0; i < size * size; ++i, pixel += 4)
    {
        pixel[0] = 255;
        pixel[1] = static_cast<uint8_t>(rgb >> 16);
        pixel[2] = static_cast<uint8_t>(rgb >> 8);
        pixel[3] = static_cast<uint8_t>(rgb);
    }
    const std::string textureName = std::string(name) + "_texels";
    TEXTUREMASTER* texture = g_TEXTUREManager->GetCodeCreatedTexture(textureName.c_str(), image);
    texture->AcquireRef();
    textures->push_back(texture);
    SHADERMASTER* shader = static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
    shader->SetLayersDiffuseName(0, textureName.c_str());
}
