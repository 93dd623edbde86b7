#pragma once
// Inside the renderer only: the GL object names and enums the GL backend's headers hold, spelt as
// plain integers so that only its .cpp files include the GL headers (GlRenderService.cpp checks
// that they are GL's own types).
namespace engine::detail {

using GlName = unsigned int; ///< GLuint: a buffer, vertex array, texture, program or frame buffer
using GlLocation = int;      ///< GLint: a uniform location, -1 when the program has no such uniform
using GlEnum = unsigned int; ///< GLenum
using GlCount = int;         ///< GLsizei

} // namespace engine::detail
