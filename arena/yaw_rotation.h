// The cosine and sine of a yaw as D3DXMatrixRotationY takes them: the
// double-precision cosine and sine of the float angle, each rounded to float.
//
// The library's functions cost more than the rest of an object's step. For a
// yaw in [0, 6.5) this evaluates both in double precision (a reduction by
// multiples of pi/2 in three parts and Taylor polynomials on |r| <= pi/4),
// far closer to the true values than 2^-44; the library's are within one
// unit of the double's last place of them. When every value within 2^-44 of
// the evaluation rounds to the same float, that float is the library's
// result as well, rounded; only then is it used. The rest go to the library:
// about one evenly spread angle in forty thousand, angles so near a multiple
// of pi/2 that the cosine or the sine is tiny, and angles outside the range.
// Every float from 0 to 6.5 has been checked against the library.
#pragma once

void CosSinOfYaw(float yaw, float* c, float* s);
