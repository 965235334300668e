/* The whole public API of the engine. */
#ifndef Q3_ENGINE_H
#define Q3_ENGINE_H

#include "Q3Core.h"
#include "Q3Math.h"
#include "Q3Group.h"
#include "Q3Set.h"
#include "Q3Geometry.h"
#include "Q3Storage.h"
#include "Q3Shader.h"
#include "Q3Camera.h"
#include "Q3Light.h"
#include "Q3Style.h"
#include "Q3Transform.h"
#include "Q3View.h"
#include "Q3Pick.h"
#include "Q3Import.h"
#include "Q3Export.h"

#endif
