/*
 * Pins down the conventions of the D3DX maths functions: row vectors, a left-handed system, and
 * products that apply their left operand first. The tests share no state; each builds its
 * matrices, then checks where known points land or compares elements. Tolerances cover float
 * rounding, and exact comparison is kept for values that must come out to the bit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx8.h"

namespace {

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(Math, RotationYTurnsXTowardNegativeZ) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, D3DX_PI / 2);
  D3DXVECTOR3 out, x(1, 0, 0), z(0, 0, 1);
  D3DXVec3TransformCoord(&out, &x, &m);
  ExpectNear(out, 0, 0, -1);
  D3DXVec3TransformCoord(&out, &z, &m);
  ExpectNear(out, 1, 0, 0);
  // Rows as published: (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
  D3DXMatrixRotationY(&m, 0.5f);
  // The sine and cosine are taken in double and rounded to float once; the matrix must hold
  // exactly those floats.
  EXPECT_EQ(m._11, static_cast<float>(std::cos(0.5)));
  EXPECT_EQ(m._13, -static_cast<float>(std::sin(0.5)));
  EXPECT_EQ(m._31, static_cast<float>(std::sin(0.5)));
}

TEST(Math, ProductAppliesLeftFirstAndTranslationIsTheFourthRow) {
  D3DXMATRIX rot, tr, both;
  D3DXMatrixRotationY(&rot, D3DX_PI / 2);
  D3DXMatrixTranslation(&tr, 10, 0, 0);
  D3DXMatrixMultiply(&both, &rot, &tr);  // rotate, then move
  EXPECT_EQ(both._41, 10.0f);
  D3DXVECTOR3 out, x(1, 0, 0);
  // Turning takes x to (0, 0, -1) and moving then gives (10, 0, -1). The other order would give
  // (0, 0, -11).
  D3DXVec3TransformCoord(&out, &x, &both);
  ExpectNear(out, 10, 0, -1);
  // Aliasing the output with an input works.
  D3DXMatrixMultiply(&rot, &rot, &tr);
  EXPECT_TRUE(rot == both);
}

TEST(Math, InverseAndSingular) {
  D3DXMATRIX m, inv, prod;
  D3DXMatrixRotationY(&m, 0.7f);
  // With a translation in it, the inverse is no longer just the transpose.
  m._41 = 3;
  m._42 = -2;
  m._43 = 5;
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
  D3DXMatrixMultiply(&prod, &m, &inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
  D3DXMATRIX zero;
  // Starts at 1, so the 0 expected below must have been written by the failing call.
  float det = 1;
  EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &zero), nullptr);
  EXPECT_EQ(det, 0.0f);
}

TEST(Math, NormalizeKeepsZeroAndLookAtPerspective) {
  // Ones in out show that the zero vector is really written; the tolerance of 0 asks for it
  // exactly.
  D3DXVECTOR3 z(0, 0, 0), out(1, 1, 1);
  D3DXVec3Normalize(&out, &z);
  ExpectNear(out, 0, 0, 0, 0);

  // Seen from straight above, +x stays right and +z is up on the screen.
  D3DXMATRIX view, proj, vp;
  // Up is +z because the view runs along -y, and a y axis as up would be parallel to it.
  D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
  D3DXMatrixMultiply(&vp, &view, &proj);
  D3DXVECTOR3 right(1, 0, 0), ahead(0, 0, 1), p;
  D3DXVec3TransformCoord(&p, &right, &vp);
  EXPECT_GT(p.x, 0);
  EXPECT_NEAR(p.y, 0, 1e-6f);
  D3DXVec3TransformCoord(&p, &ahead, &vp);
  EXPECT_GT(p.y, 0);
  EXPECT_GT(p.z, 0);
  EXPECT_LT(p.z, 1);
}

TEST(Math, QuaternionMultiplyIsFirstThenSecond) {
  D3DXQUATERNION qa, qb, q;
  D3DXVECTOR3 yaxis(0, 1, 0), xaxis(1, 0, 0);
  D3DXQuaternionRotationAxis(&qa, &yaxis, D3DX_PI / 2);
  D3DXQuaternionRotationAxis(&qb, &xaxis, D3DX_PI / 2);
  // Quarter turns about different axes do not commute, so a swapped order would not match ma times
  // mb.
  D3DXQuaternionMultiply(&q, &qa, &qb);
  D3DXMATRIX mq, ma, mb, mab;
  D3DXMatrixRotationQuaternion(&mq, &q);
  D3DXMatrixRotationQuaternion(&ma, &qa);
  D3DXMatrixRotationQuaternion(&mb, &qb);
  D3DXMatrixMultiply(&mab, &ma, &mb);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mq.m[r][c], mab.m[r][c], 1e-6f);
  // The quaternion matrix agrees with the plain rotation.
  D3DXMATRIX ry;
  D3DXMatrixRotationY(&ry, D3DX_PI / 2);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ma.m[r][c], ry.m[r][c], 1e-6f);
}

}  // namespace
