// Where the agents pages and the search bars reach the rest of the dashboard's
// views: the removed-tools list, the category and popular pages, and the
// switch between the main view and the detail view.
export { hideTool, isToolHidden } from './hidden-tools.js';
export { refreshCurrentView, setRefreshAction } from './views.js';
export { createRemovedToolBox, showCategoryDetail } from './category-page.js';
export { showPopularTools } from './popular-page.js';
export { hideCategoryDetail, openDetailView } from './detail-view.js';
