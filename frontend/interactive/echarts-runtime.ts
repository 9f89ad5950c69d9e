// The chart library of the renderer page: only what pages may draw (bar, line, pie on a canvas, with the
// components their options may name), in French. Bundled as one script that defines the global `echarts`.
import { registerLocale, use } from 'echarts/core';
import { BarChart, LineChart, PieChart } from 'echarts/charts';
import { AriaComponent, DatasetComponent, GridComponent, LegendComponent, TitleComponent, TooltipComponent } from 'echarts/components';
import { CanvasRenderer } from 'echarts/renderers';
import langFR from 'echarts/i18n/langFR-obj.js';

use([BarChart, LineChart, PieChart, TitleComponent, LegendComponent, GridComponent, TooltipComponent, AriaComponent, DatasetComponent, CanvasRenderer]);
registerLocale('FR', langFR);

export * from 'echarts/core';
