/*
 * Shaders (illumination and texture surface shaders) and textures (pixmap
 * and mipmap, over storage).
 */
#ifndef Q3_SHADER_H
#define Q3_SHADER_H

#include "Q3Math.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Textures wrap pixel storage, texture shaders wrap textures, and illumination shaders choose the
   lighting model. The usual order is to put pixels in a storage object, describe them in a pixmap
   or mipmap record, create the texture, create the shader from it, and submit that to a view. Each
   layer keeps its own reference to the one below, so the caller can dispose its references once
   the next layer exists. */
typedef enum TQ3PixelType {
    kQ3PixelTypeRGB32 = 0,
    kQ3PixelTypeARGB32 = 1,
    kQ3PixelTypeRGB16 = 2,
    kQ3PixelTypeARGB16 = 3,
    kQ3PixelTypeRGB16_565 = 4,
    kQ3PixelTypeRGB24 = 5
} TQ3PixelType;

typedef enum TQ3ShaderUVBoundary { kQ3ShaderUVBoundaryWrap = 0, kQ3ShaderUVBoundaryClamp = 1 } TQ3ShaderUVBoundary;

/* rowBytes may exceed the pixels' own size: 101 RGB24 pixels take 303 bytes, and a padded row may
   take 304. */
typedef struct TQ3StoragePixmap {
    TQ3StorageObject image;
    TQ3Uns32 width, height, rowBytes, pixelSize;
    TQ3PixelType pixelType;
    TQ3Endian bitOrder, byteOrder;
} TQ3StoragePixmap;

/* All levels share one storage object, and offset says where a level starts. Tightly packed 32-bit
   levels of 4x4, 2x2 and 1x1 start at 0, 64 and 80. */
typedef struct TQ3MipmapImage { TQ3Uns32 width, height, rowBytes, offset; } TQ3MipmapImage;
typedef struct TQ3Mipmap {
    TQ3StorageObject image;
    TQ3Boolean useMipmapping;
    TQ3PixelType pixelType;
    TQ3Endian bitOrder, byteOrder;
    TQ3Uns32 reserved;
    /* The array is fixed, so the record can be copied whole; 32 levels cover halving any 32-bit
       size down to 1. */
    TQ3MipmapImage mipmaps[32];
} TQ3Mipmap;

Q3_EXTERN TQ3ObjectType Q3Shader_GetType(TQ3ShaderObject shader);
Q3_EXTERN TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view);
Q3_EXTERN TQ3Status Q3Shader_SetUBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary boundary);
Q3_EXTERN TQ3Status Q3Shader_SetVBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary boundary);
Q3_EXTERN TQ3Status Q3Shader_SetUVTransform(TQ3ShaderObject shader, const TQ3Matrix3x3* uvTransform);

Q3_EXTERN TQ3ShaderObject Q3PhongIllumination_New(void);
Q3_EXTERN TQ3ShaderObject Q3LambertIllumination_New(void);
Q3_EXTERN TQ3ShaderObject Q3NULLIllumination_New(void);
Q3_EXTERN TQ3ObjectType Q3IlluminationShader_GetType(TQ3ShaderObject shader);

/* The shader takes its own reference to the texture. */
Q3_EXTERN TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture);
Q3_EXTERN TQ3Status Q3TextureShader_GetTexture(TQ3ShaderObject shader, TQ3TextureObject* texture);
Q3_EXTERN TQ3Status Q3TextureShader_SetTexture(TQ3ShaderObject shader, TQ3TextureObject texture);

/* Tells a pixmap texture from a mipmap one, which decides between GetPixmap and GetMipmap. */
Q3_EXTERN TQ3ObjectType Q3Texture_GetType(TQ3TextureObject texture);
Q3_EXTERN TQ3Status Q3Texture_GetWidth(TQ3TextureObject texture, TQ3Uns32* width);
Q3_EXTERN TQ3Status Q3Texture_GetHeight(TQ3TextureObject texture, TQ3Uns32* height);
/* The texture takes its own reference to the storage. */
Q3_EXTERN TQ3TextureObject Q3PixmapTexture_New(const TQ3StoragePixmap* pixmap);
/* pixmap->image is a new storage reference the caller disposes. */
Q3_EXTERN TQ3Status Q3PixmapTexture_GetPixmap(TQ3TextureObject texture, TQ3StoragePixmap* pixmap);
Q3_EXTERN TQ3TextureObject Q3MipmapTexture_New(const TQ3Mipmap* mipmap);
Q3_EXTERN TQ3Status Q3MipmapTexture_GetMipmap(TQ3TextureObject texture, TQ3Mipmap* mipmap);

#ifdef __cplusplus
}
#endif

#endif
