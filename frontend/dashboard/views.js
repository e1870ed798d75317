// The current view's refresh action: the rows, or a detail page when one shows.
let refreshAction = () => {};

export function setRefreshAction(action) {
  refreshAction = action;
}

export function refreshCurrentView() {
  refreshAction();
}
