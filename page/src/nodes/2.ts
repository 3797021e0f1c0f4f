export { default as component } from '../views/ServerListPage.svelte';
