// The piece drawing every skinned background shares: a picture cut into source rectangles, each
// drawn scaled into its destination rectangle of the control, in a fixed order.
//
// Stop rule: before each piece, a destination whose bottom is 0 or whose top is negative ends
// the paint; the caller then shows nothing of its own, only what its parent painted.
#pragma once

#include <span>
#include <vector>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Graphics.h"

// Source S of the picture, destination D of the control; (left, top, right, bottom).
struct TSkinPiece {
  vcl::TRect S;
  vcl::TRect D;
};

enum class TPieceDraw {
  // The panels: the picture repeated side by side into a D.Right x D.Bottom copy, whose part S
  // is drawn (only the part of S inside that copy exists).
  Tiled,
  // The buttons: S of the picture itself, drawn scaled into D.
  Direct,
};

// The nine pieces of a W x H picture over a CW x CH client by the corner rectangle T (Left, Top
// the widths of the left column and the top row; Right, Bottom where the right column and the
// bottom row begin): corners top-left, top-right, top edge, bottom-left, bottom-right, bottom
// edge, left edge, right edge, centre.
std::vector<TSkinPiece> NineGridPieces(int W, int H, const vcl::TRect& T, int CW, int CH);

// Three slices spanning the picture's and the client's full height: left cap (T.Left wide),
// right cap (from picture x T.Right), middle.
std::vector<TSkinPiece> ThreeSlicePieces(int W, int H, const vcl::TRect& T, int CW, int CH);

// True when the stop rule ends a paint at this destination.
inline bool PieceStops(const vcl::TRect& D) { return D.Bottom == 0 || D.Top < 0; }

// Draws the pieces in order onto canvas; false when the stop rule ended the paint.
bool DrawSkinPieces(vcl::TCanvas& canvas, const IGPBitmap& picture, std::span<const TSkinPiece> pieces,
                    TPieceDraw how);

// The 9-grid of picture over client (0, 0, CW, CH) in one call.
bool DrawNineGrid(vcl::TCanvas& canvas, const IGPBitmap& picture, const vcl::TRect& T, int CW, int CH,
                  TPieceDraw how);
