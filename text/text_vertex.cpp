/*
 * Builds the two text vertex records by copying the caller's values field by field, with no
 * scaling or range check.
 */
#include "text/text_vertex.h"

TextVertex2D MakeTextVertex2D(const D3DXVECTOR4& position, D3DCOLOR color, FLOAT tu, FLOAT tv) {
  TextVertex2D v;
  v.position = position;
  v.color = color;
  v.tu = tu;
  v.tv = tv;
  return v;
}

TextVertex3D MakeTextVertex3D(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, FLOAT tu,
                              FLOAT tv) {
  TextVertex3D v;
  v.position = position;
  v.normal = normal;
  v.tu = tu;
  v.tv = tv;
  return v;
}
