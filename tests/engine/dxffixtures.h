#pragma once

// DXF fixtures made at test time with Debian's ezdxf, and ezdxf's view of a saved file.

#include <QString>

// Writes a drawing with one entity of each kind the engine keeps, layers with index and true colours,
// off/frozen/locked layers, Chinese names and texts, a block with an attribute definition and a paper
// layout. `version` is an ezdxf version name ("R2000", "R2010"); R2000 files are written in GBK.
// Returns an error text, empty on success.
QString makeAllKindsFixture(const QString &path, const QString &version);

// Compares what ezdxf reads from two files (layers, layouts, blocks, every entity's properties and
// geometry) and audits the second one. Returns the differences and audit errors, empty when none.
QString ezdxfDifferences(const QString &original, const QString &saved);

// Runs a snippet that makes a drawing with ezdxf; `doc` is created as ezdxf.new(version) and saved to
// sys.argv[1] after the snippet ran. Returns an error text, empty on success.
QString makeFixture(const QString &path, const QString &version, const QString &snippet);

// Kinds this ezdxf cannot make, written by hand into an ezdxf drawing (R2010): an ACAD_TABLE drawn by its
// anonymous block "*T1" (a 2 x 2 grid, 40 x 16, its top-left corner at (200, 0)), a SHAPE of size 5 at
// (300, 0) from a shape file named in a STYLE entry, an ACAD_PROXY_ENTITY, a REGION and a 3DSOLID with
// ACIS data, each on the layer named after its kind (TABLE, SHAPE, PROXY, REGION, SOLID3D), and a LINE on
// "HAND". Returns an error text, empty on success.
QString makeHandWrittenFixture(const QString &path);
