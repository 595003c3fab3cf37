// OpenGL 1.1 enumerations the rasterizer's pickers and entries compare against.
// Other headers of the server define some of them with the same values; each name is
// defined here only when it is not yet, so include this after the other headers.
#pragma once

#ifndef GL_NONE
#define GL_NONE 0x0000u
#endif
#ifndef GL_ZERO
#define GL_ZERO 0x0000u
#endif
#ifndef GL_ONE
#define GL_ONE 0x0001u
#endif

// Compare functions.
#ifndef GL_NEVER
#define GL_NEVER 0x0200
#endif
#ifndef GL_LESS
#define GL_LESS 0x0201
#endif
#ifndef GL_EQUAL
#define GL_EQUAL 0x0202
#endif
#ifndef GL_LEQUAL
#define GL_LEQUAL 0x0203
#endif
#ifndef GL_GREATER
#define GL_GREATER 0x0204
#endif
#ifndef GL_NOTEQUAL
#define GL_NOTEQUAL 0x0205
#endif
#ifndef GL_GEQUAL
#define GL_GEQUAL 0x0206
#endif
#ifndef GL_ALWAYS
#define GL_ALWAYS 0x0207
#endif

// Blend factors.
#ifndef GL_SRC_ALPHA
#define GL_SRC_ALPHA 0x0302u
#endif
#ifndef GL_ONE_MINUS_SRC_ALPHA
#define GL_ONE_MINUS_SRC_ALPHA 0x0303u
#endif
#ifndef GL_DST_ALPHA
#define GL_DST_ALPHA 0x0304u
#endif
#ifndef GL_ONE_MINUS_DST_ALPHA
#define GL_ONE_MINUS_DST_ALPHA 0x0305u
#endif
#ifndef GL_SRC_ALPHA_SATURATE
#define GL_SRC_ALPHA_SATURATE 0x0308u
#endif

// Colour buffers.
#ifndef GL_FRONT_LEFT
#define GL_FRONT_LEFT 0x0400u
#endif
#ifndef GL_FRONT_RIGHT
#define GL_FRONT_RIGHT 0x0401u
#endif
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402u
#endif
#ifndef GL_BACK_RIGHT
#define GL_BACK_RIGHT 0x0403u
#endif
#ifndef GL_FRONT
#define GL_FRONT 0x0404u
#endif
#ifndef GL_BACK
#define GL_BACK 0x0405u
#endif
#ifndef GL_LEFT
#define GL_LEFT 0x0406u
#endif
#ifndef GL_RIGHT
#define GL_RIGHT 0x0407u
#endif
#ifndef GL_FRONT_AND_BACK
#define GL_FRONT_AND_BACK 0x0408u
#endif

// Fog modes.
#ifndef GL_EXP2
#define GL_EXP2 0x0801u
#endif

// Texture targets, filters and wraps.
#ifndef GL_TEXTURE_1D
#define GL_TEXTURE_1D 0x0DE0u
#endif
#ifndef GL_TEXTURE_2D
#define GL_TEXTURE_2D 0x0DE1u
#endif

// Hints.
#ifndef GL_PERSPECTIVE_CORRECTION_HINT
#define GL_PERSPECTIVE_CORRECTION_HINT 0x0C50u
#endif
#ifndef GL_FOG_HINT
#define GL_FOG_HINT 0x0C54u
#endif
#ifndef GL_NICEST
#define GL_NICEST 0x1102u
#endif

// Polygon modes and shading.
#ifndef GL_POINT
#define GL_POINT 0x1B00u
#endif
#ifndef GL_LINE
#define GL_LINE 0x1B01u
#endif
#ifndef GL_FILL
#define GL_FILL 0x1B02u
#endif
#ifndef GL_FLAT
#define GL_FLAT 0x1D00u
#endif
#ifndef GL_SMOOTH
#define GL_SMOOTH 0x1D01u
#endif
