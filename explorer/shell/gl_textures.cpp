/*
 * Creates and refills RGBA8 textures on the current OpenGL context and hands them to Dear ImGui by
 * storing the GL texture name in the bits of an ImTextureID, which glName converts back.
 * createTexture must have made a texture before updateTexture refills it. Both functions bind the
 * texture to GL_TEXTURE_2D and leave it bound.
 */
#include "gl_textures.h"

#include <GL/gl.h>

namespace {

GLuint glName(ImTextureID tex) { return static_cast<GLuint>(reinterpret_cast<intptr_t>(tex)); }

}  // namespace

ImTextureID createTexture(int w, int h, const uint8_t* rgba) {
    if (w <= 0 || h <= 0) return nullptr;
    // Errors left by earlier calls must not be taken for this texture's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    // A name of 0 means no texture was generated.
    if (name == 0) return nullptr;
    glBindTexture(GL_TEXTURE_2D, name);
    // Without mipmaps the default minifying filter samples nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of w * 4 bytes are always a multiple of 4, so an alignment of 4 reads the rgba buffer
    // tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Earlier errors were cleared, so any error now belongs to this texture, and its name is
    // deleted before failing.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return nullptr;
    }
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name));
}

void updateTexture(ImTextureID tex, int w, int h, const uint8_t* rgba) {
    if (!tex) return;
    glBindTexture(GL_TEXTURE_2D, glName(tex));
    // Offset 0,0 with w and h covers the whole texture only when they match the size given to
    // createTexture.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
