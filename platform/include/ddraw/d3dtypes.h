// Direct3D as applications and drivers both see it (fifth version): the transformed-and-lit
// vertex, the execute-buffer instructions, the DrawPrimitive types, the render-state numbers
// and their enumerations. Values are the documented ones; records have no addresses and the
// same bytes on both builds.
#pragma once

#include "win32/base.h"

typedef float D3DVALUE;
typedef DWORD D3DCOLOR; // ARGB

// A vertex already transformed to the screen and lit: screen x, y and z, the reciprocal of
// the homogeneous w, the diffuse and specular colours (the specular colour's alpha is the
// fog factor) and the texture coordinates.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color, specular;
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32, "D3DTLVERTEX is 32 bytes");

// ---- execute buffers --------------------------------------------------------------------------
// An instruction: its opcode, the size of one data record and the number of records that
// follow it.
struct D3DINSTRUCTION {
    BYTE bOpcode;
    BYTE bSize;
    WORD wCount;
};
static_assert(sizeof(D3DINSTRUCTION) == 4, "D3DINSTRUCTION is 4 bytes");

#define D3DOP_POINT 1
#define D3DOP_LINE 2
#define D3DOP_TRIANGLE 3
#define D3DOP_MATRIXLOAD 4
#define D3DOP_MATRIXMULTIPLY 5
#define D3DOP_STATETRANSFORM 6
#define D3DOP_STATELIGHT 7
#define D3DOP_STATERENDER 8
#define D3DOP_PROCESSVERTICES 9
#define D3DOP_TEXTURELOAD 10
#define D3DOP_EXIT 11
#define D3DOP_BRANCHFORWARD 12
#define D3DOP_SPAN 13
#define D3DOP_SETSTATUS 14

// wCount points from vertex wFirst on.
struct D3DPOINT {
    WORD wCount;
    WORD wFirst;
};
static_assert(sizeof(D3DPOINT) == 4, "D3DPOINT is 4 bytes");

struct D3DLINE {
    WORD v1, v2;
};
static_assert(sizeof(D3DLINE) == 4, "D3DLINE is 4 bytes");

struct D3DTRIANGLE {
    WORD v1, v2, v3;
    WORD wFlags; // edge flags
};
static_assert(sizeof(D3DTRIANGLE) == 8, "D3DTRIANGLE is 8 bytes");

// One state change: a render-state number (D3DRENDERSTATE_*) and its value.
struct D3DSTATE {
    DWORD dwState;
    DWORD dwArg;
};
static_assert(sizeof(D3DSTATE) == 8, "D3DSTATE is 8 bytes");

// D3DPROCESSVERTICES: how the runtime fills the transformed-vertex buffer.
#define D3DPROCESSVERTICES_COPY 0x00000002
struct D3DPROCESSVERTICES {
    DWORD dwFlags;
    WORD wStart;
    WORD wDest;
    DWORD dwCount;
    DWORD dwReserved;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16, "D3DPROCESSVERTICES is 16 bytes");

// The execute status: set when the whole of the primitives' extent failed the depth test.
#define D3DSTATUS_ZNOTVISIBLE 0x01000000

// ---- DrawPrimitive ----------------------------------------------------------------------------
#define D3DPT_POINTLIST 1
#define D3DPT_LINELIST 2
#define D3DPT_LINESTRIP 3
#define D3DPT_TRIANGLELIST 4
#define D3DPT_TRIANGLESTRIP 5
#define D3DPT_TRIANGLEFAN 6

#define D3DVT_VERTEX 1
#define D3DVT_LVERTEX 2
#define D3DVT_TLVERTEX 3

// ---- render states --------------------------------------------------------------------------------
#define D3DRENDERSTATE_TEXTUREHANDLE 1
#define D3DRENDERSTATE_ANTIALIAS 2
#define D3DRENDERSTATE_TEXTUREADDRESS 3
#define D3DRENDERSTATE_TEXTUREPERSPECTIVE 4
#define D3DRENDERSTATE_WRAPU 5
#define D3DRENDERSTATE_WRAPV 6
#define D3DRENDERSTATE_ZENABLE 7
#define D3DRENDERSTATE_FILLMODE 8
#define D3DRENDERSTATE_SHADEMODE 9
#define D3DRENDERSTATE_LINEPATTERN 10
#define D3DRENDERSTATE_MONOENABLE 11
#define D3DRENDERSTATE_ROP2 12
#define D3DRENDERSTATE_PLANEMASK 13
#define D3DRENDERSTATE_ZWRITEENABLE 14
#define D3DRENDERSTATE_ALPHATESTENABLE 15
#define D3DRENDERSTATE_LASTPIXEL 16
#define D3DRENDERSTATE_TEXTUREMAG 17
#define D3DRENDERSTATE_TEXTUREMIN 18
#define D3DRENDERSTATE_SRCBLEND 19
#define D3DRENDERSTATE_DESTBLEND 20
#define D3DRENDERSTATE_TEXTUREMAPBLEND 21
#define D3DRENDERSTATE_CULLMODE 22
#define D3DRENDERSTATE_ZFUNC 23
#define D3DRENDERSTATE_ALPHAREF 24
#define D3DRENDERSTATE_ALPHAFUNC 25
#define D3DRENDERSTATE_DITHERENABLE 26
#define D3DRENDERSTATE_BLENDENABLE 27
#define D3DRENDERSTATE_FOGENABLE 28
#define D3DRENDERSTATE_SPECULARENABLE 29
#define D3DRENDERSTATE_ZVISIBLE 30
#define D3DRENDERSTATE_SUBPIXEL 31
#define D3DRENDERSTATE_SUBPIXELX 32
#define D3DRENDERSTATE_STIPPLEDALPHA 33
#define D3DRENDERSTATE_FOGCOLOR 34
#define D3DRENDERSTATE_FOGTABLEMODE 35
#define D3DRENDERSTATE_FOGTABLESTART 36
#define D3DRENDERSTATE_FOGTABLEEND 37
#define D3DRENDERSTATE_FOGTABLEDENSITY 38
#define D3DRENDERSTATE_STIPPLEENABLE 39
#define D3DRENDERSTATE_EDGEANTIALIAS 40
#define D3DRENDERSTATE_COLORKEYENABLE 41
#define D3DRENDERSTATE_ALPHABLENDENABLE 42
#define D3DRENDERSTATE_BORDERCOLOR 43
#define D3DRENDERSTATE_TEXTUREADDRESSU 44
#define D3DRENDERSTATE_TEXTUREADDRESSV 45

// Enumerations of the render-state values.
#define D3DFILL_POINT 1
#define D3DFILL_WIREFRAME 2
#define D3DFILL_SOLID 3
#define D3DSHADE_FLAT 1
#define D3DSHADE_GOURAUD 2
#define D3DSHADE_PHONG 3
#define D3DCULL_NONE 1
#define D3DCULL_CW 2
#define D3DCULL_CCW 3
#define D3DCMP_NEVER 1
#define D3DCMP_LESS 2
#define D3DCMP_EQUAL 3
#define D3DCMP_LESSEQUAL 4
#define D3DCMP_GREATER 5
#define D3DCMP_NOTEQUAL 6
#define D3DCMP_GREATEREQUAL 7
#define D3DCMP_ALWAYS 8
#define D3DFOG_NONE 0
#define D3DFOG_EXP 1
#define D3DFOG_EXP2 2
#define D3DFOG_LINEAR 3
#define D3DFILTER_NEAREST 1
#define D3DFILTER_LINEAR 2
#define D3DFILTER_MIPNEAREST 3
#define D3DFILTER_MIPLINEAR 4
#define D3DFILTER_LINEARMIPNEAREST 5
#define D3DFILTER_LINEARMIPLINEAR 6
#define D3DTBLEND_DECAL 1
#define D3DTBLEND_MODULATE 2
#define D3DTBLEND_DECALALPHA 3
#define D3DTBLEND_MODULATEALPHA 4
#define D3DTBLEND_DECALMASK 5
#define D3DTBLEND_MODULATEMASK 6
#define D3DTBLEND_COPY 7
#define D3DTBLEND_ADD 8
#define D3DTADDRESS_WRAP 1
#define D3DTADDRESS_MIRROR 2
#define D3DTADDRESS_CLAMP 3
#define D3DTADDRESS_BORDER 4
#define D3DBLEND_ZERO 1
#define D3DBLEND_ONE 2
#define D3DBLEND_SRCCOLOR 3
#define D3DBLEND_INVSRCCOLOR 4
#define D3DBLEND_SRCALPHA 5
#define D3DBLEND_INVSRCALPHA 6
#define D3DBLEND_DESTALPHA 7
#define D3DBLEND_INVDESTALPHA 8
#define D3DBLEND_DESTCOLOR 9
#define D3DBLEND_INVDESTCOLOR 10
#define D3DBLEND_SRCALPHASAT 11
#define D3DBLEND_BOTHSRCALPHA 12
#define D3DBLEND_BOTHINVSRCALPHA 13
