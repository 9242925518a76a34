/*
 * Holds the destructor definitions that give each interface's virtual table and type information
 * one home in the program.
 */
#include "KPLRasterizerSources.h"

KPLRasterizerColorSource::~KPLRasterizerColorSource() = default;
KPLRasterizerLineEndSource::~KPLRasterizerLineEndSource() = default;
KPLRasterizerTextStyleSource::~KPLRasterizerTextStyleSource() = default;
KPLRasterizerShadowStyleSource::~KPLRasterizerShadowStyleSource() = default;
KPLRasterizerShape::~KPLRasterizerShape() = default;
